// The administrator's tool on ODBC data sources: adding one (a DSN of the
// driver manager or a connection string) and creating its GUID table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server_sources.h"
#include "store/data_source.h"

namespace orvantis {

// The settings of `add NAME --odbc-dsn DSN [--user USER]` or `add NAME --odbc
// CONNECTION [--user USER]` (`args` starts with NAME), or nothing when `args`
// asks for another kind.
std::optional<NewSource> OdbcSettings(const std::string& name,
                                      const std::vector<std::string>& args);

// Creates the ODBC data source's GUID table in the driver's binary type; the
// exit code.
int CreateOdbcTable(const DataSource& source);

}  // namespace orvantis
