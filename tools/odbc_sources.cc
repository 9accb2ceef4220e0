/*
 * Turns the two ODBC forms of `add` into lines for the data-source file, and has the ODBC store
 * create the GUID table for a source already defined.
 */
#include "odbc_sources.h"

#include <iostream>

#include "store/odbc/odbc_connection_string.h"
#include "store/odbc/odbc_create_table.h"

namespace orvantis {

std::optional<NewSource> OdbcSettings(const std::string& name,
                                      const std::vector<std::string>& args) {
  // NAME, option and value make three arguments; a trailing --user pair makes five.
  bool with_user = args.size() == 5 && args[3] == "--user";
  if (!(args.size() == 3 || with_user) || (args[1] != "--odbc-dsn" && args[1] != "--odbc")) {
    return std::nullopt;
  }
  bool dsn = args[1] == "--odbc-dsn";
  // A connection string can carry a password, so this check comes before the string enters any
  // setting.
  if (!dsn) odbc::RefusePasswordIn(name, args[2]);
  CheckValue(dsn ? "dsn" : "connection", args[2]);
  NewSource source = {{"type = ODBC", (dsn ? "dsn = " : "connection = ") + args[2]},
                      (dsn ? "ODBC DSN " : "ODBC connection ") + args[2]};
  if (with_user) {
    CheckValue("user", args[4]);
    source.settings.push_back("user = " + args[4]);
  }
  return source;
}

int CreateOdbcTable(const DataSource& source) {
  std::string created = odbc::CreateGuidTable(source);
  std::cout << "Created the empty GUID table " << created << " in data source '" << source.name
            << "'\n";
  return 0;
}

}  // namespace orvantis
