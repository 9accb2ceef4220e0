#include "postgresql_tables.h"

#include <stdexcept>

namespace orvantis::test {

namespace {

std::string Type(const Column& column) {
  if (column.numbered) return "int GENERATED ALWAYS AS IDENTITY";
  if (!column.generated_from.empty()) {
    return "bytea GENERATED ALWAYS AS (\"" + column.generated_from + "\") STORED";
  }
  switch (column.type) {
    case ColumnType::kBytes:
      return "bytea";
    case ColumnType::kText:
      return "text";
    case ColumnType::kInteger:
      return "int";
    case ColumnType::kUntyped:
      break;
  }
  throw std::invalid_argument("every PostgreSQL column has a type");
}

}  // namespace

void PostgresqlTables::Make(const TableSpec& spec, Sandbox& sandbox) {
  db_.Execute(TableSql(
      spec, {Type, [](const std::string& bytes) { return "'\\x" + Hex(bytes) + "'::bytea"; }}));
  db_.Execute(std::string("GRANT ") + (spec.read_only ? "SELECT" : "SELECT, INSERT") +
              " ON scid TO " + kUser);
  UseServer(sandbox, db_.TcpConnection(), kUser, kUserPassword);
}

std::string PostgresqlTables::Contents(const Sandbox&) {
  return db_.Query("SELECT t::text FROM scid t ORDER BY 1");
}

std::vector<std::string> PostgresqlTables::StoredData(const Sandbox&) {
  return BytesOfHexLines(db_.Query("SELECT encode(\"Data\", 'hex') FROM scid"));
}

std::unique_ptr<TableMaker> MakePostgresqlTables() { return std::make_unique<PostgresqlTables>(); }

}  // namespace orvantis::test
