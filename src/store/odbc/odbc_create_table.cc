// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_create_table.h"

#include "store/guid_table.h"
#include "store/odbc/odbc_connection_string.h"
#include "store/odbc/odbc_dialect.h"
#include "store/odbc/odbc_login.h"
#include "store/odbc/odbc_table.h"
#include "store/server/server_text.h"

namespace orvantis::odbc {

namespace {

// The driver's first type of the binary types, fixed-length first, with a
// length of 16 where the type takes one.
std::string BinaryTypeName(const Link& link) {
  for (SQLSMALLINT type : {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY}) {
    Statement statement(link);
    statement.Check(SQLGetTypeInfo(statement.get(), type));
    if (!statement.Fetch()) continue;
    std::string name = statement.Text(1).value_or("");
    for (SQLUSMALLINT column = 2; column <= 5; ++column) statement.Text(column);
    std::string parameters = statement.Text(6).value_or("");
    if (!name.empty()) return parameters.empty() ? name : name + "(16)";
  }
  throw EDBEngineError("The ODBC driver has no binary type");
}

// The driver's name of its integer type. SQLite makes a column declared
// INTEGER PRIMARY KEY the row id, which takes a fresh number instead of the
// default: there the other spelling of its integer type.
std::string IntegerTypeName(const Link& link, const Dialect& dialect) {
  Statement statement(link);
  statement.Check(SQLGetTypeInfo(statement.get(), SQL_INTEGER));
  std::string name = statement.Fetch() ? statement.Text(1).value_or("") : "";
  if (name.empty()) name = "INTEGER";
  if (dialect.dbms.rfind("SQLite", 0) == 0 && name == "INTEGER") name = "INT";
  return name;
}

}  // namespace

std::string CreateGuidTable(const DataSource& source, const EngineServices& services) {
  Environment environment;
  Deadline deadline(source.deadline);
  Link link = Connect(environment, source, services, deadline);
  Dialect dialect = ReadDialect(link);
  if (dialect.query_timeout) link.LimitStatementsTo(deadline);
  const std::string table = ServerTableName(std::string(kGuidTableFile));
  if (TableShape shape = DescribeTable(link, dialect, table); shape.present) {
    bool slot_is_key =
        shape.order_by == " ORDER BY " + QuoteName(dialect, std::string(kSlotColumn));
    std::string difference = GuardedShapeDifference(shape.fields, slot_is_key);
    if (!difference.empty()) {
      throw EDBEngineError("Data source '" + source.name + "' already has a table " + shape.name +
                           " of another shape: " + difference);
    }
    return AlreadyThere(shape.name, " in data source '" + source.name + "'");
  }
  // Data, then the key Slot, which every record takes by default as 1 and
  // which admits 1 only: a second record is refused by the key, whatever
  // isolation the driver gives and on every node of a cluster.
  std::string type = BinaryTypeName(link);
  std::string slot_type = IntegerTypeName(link, dialect);
  const std::string data(kGuidField), slot(kSlotColumn);
  Statement(link).Execute("CREATE TABLE " + QuoteName(dialect, table) + " (" +
                          QuoteName(dialect, data) + " " + type + ", " +
                          SlotColumnDefinition(QuoteName(dialect, slot), slot_type) + ")");
  return "Created the empty GUID table " + table + " (" + data + " " + type + ", key " + slot +
         " " + slot_type + ") in data source '" + source.name + "'";
}

void CheckSettings(const DataSource& source) {
  if (source.Has("connection")) RefusePasswordIn(source.name, source.Setting("connection"));
}

}  // namespace orvantis::odbc
