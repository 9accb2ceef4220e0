// SPDX-License-Identifier: MIT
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
        TableSql(spec, {Type, [](const std::string& bytes) { return "x'" + Hex(bytes) + "'"; }}) +
        InsertSql(spec.insert));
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
  // Triggers, and a view in place of the table, for what an insert does.
  static std::string InsertSql(Insert insert) {
    switch (insert) {
      case Insert::kKept:
        return "";
      case Insert::kDataBlanked:
        return "CREATE TRIGGER blank AFTER INSERT ON scid BEGIN UPDATE scid SET Data = NULL; END";
      case Insert::kDataRewritten:
        return "CREATE TRIGGER rewrite AFTER INSERT ON scid BEGIN UPDATE scid SET Data = "
               "x'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF'; END";
      case Insert::kDropped:
        return "ALTER TABLE scid RENAME TO scid_rows; CREATE VIEW scid AS SELECT * FROM "
               "scid_rows; CREATE TRIGGER discard INSTEAD OF INSERT ON scid BEGIN SELECT 1; END";
      case Insert::kHidden:
        break;
    }
    throw std::invalid_argument("SQLite has no policies that hide rows");
  }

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
