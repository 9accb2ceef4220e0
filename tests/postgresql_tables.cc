// SPDX-License-Identifier: MIT
#include "postgresql_tables.h"

#include <stdexcept>

namespace orvantis::test {

namespace {

// Sets up the table scid of a stored-GUID case in a PostgreSQL test database and reads it back.
// Make first creates the table, with Type and a bytea literal writer handed to TableSql, because
// the trigger, rule or policies from InsertSql and the grant all name scid. It ends by pointing
// the sandbox at the server. Contents and StoredData query the same db_ afterwards.
std::string Type(const Column& column) {
  // This check and the next come before the switch, so a numbered or generated column may be
  // kUntyped without a throw.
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

// A trigger, a rule or policies for what an insert does. The program's role
// does not own the table, so the policies bind it.
std::string InsertSql(Insert insert) {
  // `data` is pasted in as an SQL expression, so "NULL" gives NEW."Data" := NULL. RETURN NEW
  // passes the changed row on to be stored.
  auto before_insert = [](const std::string& data) {
    return "CREATE FUNCTION change() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.\"Data\" "
           ":= " +
           data +
           "; RETURN NEW; END $$; CREATE TRIGGER change BEFORE INSERT ON scid "
           "FOR EACH ROW EXECUTE FUNCTION change()";
  };
  switch (insert) {
    case Insert::kKept:
      return "";
    case Insert::kDataBlanked:
      return before_insert("NULL");
    case Insert::kDataRewritten:
      return before_insert("'\\xffffffffffffffffffffffffffffffff'::bytea");
    case Insert::kDropped:
      // The insert still succeeds, but adds no row.
      return "CREATE RULE discard AS ON INSERT TO scid DO INSTEAD NOTHING";
    case Insert::kHidden:
      return "ALTER TABLE scid ENABLE ROW LEVEL SECURITY; CREATE POLICY see_none ON scid FOR "
             "SELECT USING (false); CREATE POLICY add_any ON scid FOR INSERT WITH CHECK (true)";
  }
  return "";
}

}  // namespace

void PostgresqlTables::Make(const TableSpec& spec, Sandbox& sandbox) {
  db_.Execute(TableSql(
      spec, {Type, [](const std::string& bytes) { return "'\\x" + Hex(bytes) + "'::bytea"; }}));
  if (std::string sql = InsertSql(spec.insert); !sql.empty()) db_.Execute(sql);
  db_.Execute(std::string("GRANT ") + (spec.read_only ? "SELECT" : "SELECT, INSERT") +
              " ON scid TO " + kUser);
  UseServer(sandbox, db_.TcpConnection(), kUser, kUserPassword);
}

std::string PostgresqlTables::Contents(const Sandbox&) {
  // Sorting by the row's text keeps the result independent of the order in which the server
  // returns rows.
  return db_.Query("SELECT t::text FROM scid t ORDER BY 1");
}

std::vector<std::string> PostgresqlTables::StoredData(const Sandbox&) {
  return BytesOfHexLines(db_.Query("SELECT encode(\"Data\", 'hex') FROM scid"));
}

std::unique_ptr<TableMaker> MakePostgresqlTables() { return std::make_unique<PostgresqlTables>(); }

}  // namespace orvantis::test
