// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_create_table.h"

#include "store/odbc/odbc_dialect.h"
#include "store/odbc/odbc_login.h"
#include "store/odbc/odbc_table.h"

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

}  // namespace

std::string CreateGuidTable(const DataSource& source, const EngineServices& services) {
  Environment environment;
  Link link = Connect(environment, source, services);
  Dialect dialect = ReadDialect(link);
  const std::string table = ServerTableName("scid.db");
  if (DescribeTable(link, dialect, table).present) {
    throw EDBEngineError("Data source '" + source.name + "' already has a table " + table);
  }
  std::string type = BinaryTypeName(link);
  Statement(link).Execute("CREATE TABLE " + QuoteName(dialect, table) + " (" +
                          QuoteName(dialect, "Data") + " " + type + ")");
  return table + " (Data " + type + ")";
}

}  // namespace orvantis::odbc
