// SPDX-License-Identifier: MIT
// libpq is not built for Windows: its servers are ODBC data sources, set up
// with the system's ODBC tools and named with --odbc-dsn or --odbc.
#include "tools/postgresql_source.h"

namespace orvantis::tool {

NewSource PostgresqlSource(const std::string&, const CommandLine&) {
  throw UsageError(
      "option '--postgresql' is not available on this system: name the server's ODBC data "
      "source with '--odbc-dsn' or '--odbc'");
}

int CreatePostgresqlTable(const DataSource& source) {
  throw Exception("Data source '" + source.name +
                  "' is of type POSTGRESQL, which is not available on this system: reach the "
                  "server through ODBC");
}

}  // namespace orvantis::tool
