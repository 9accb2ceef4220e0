// Case tables as SQLite table files of a directory data source.

#include <sys/stat.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "stored_guid_cases.h"

namespace orvantis::test {
namespace {

class SqliteTables : public TableMaker {
 public:
  void Make(const TableSpec& spec, Sandbox& sandbox) override {
    sandbox.MakeSqliteTable(
        TableSql(spec, {Type, [](const std::string& bytes) { return "x'" + Hex(bytes) + "'"; }}));
    if (spec.read_only) {
      // Neither the file nor a journal beside it can be written.
      chmod(sandbox.TablePath().c_str(), 0444);
      chmod(sandbox.DataDir().c_str(), 0555);
    }
  }
  std::string Contents(const Sandbox& sandbox) override { return ReadFile(sandbox.TablePath()); }
  std::vector<std::string> StoredData(const Sandbox& sandbox) override {
    return BytesOfHexLines(sandbox.Query("SELECT hex(Data) FROM scid"));
  }

 private:
  static std::string Type(const Column& column) {
    // A numbered column is an INTEGER PRIMARY KEY: the row id.
    if (column.numbered && column.key == 0) throw std::invalid_argument("numbered, not a key");
    if (!column.generated_from.empty()) {
      return "BLOB GENERATED ALWAYS AS (\"" + column.generated_from + "\")";
    }
    switch (column.type) {
      case ColumnType::kBytes:
        return "BLOB";
      case ColumnType::kText:
        return "TEXT";
      case ColumnType::kInteger:
        return "INTEGER";
      case ColumnType::kUntyped:
        return "";
    }
    return "";
  }
};

}  // namespace

std::unique_ptr<TableMaker> MakeSqliteTables() { return std::make_unique<SqliteTables>(); }

}  // namespace orvantis::test
