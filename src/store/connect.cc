// SPDX-License-Identifier: MIT
#include "store/connect.h"

#include <optional>

#include "installation.h"
#include "runtime/exception.h"
#include "store/directory_connection.h"
#include "store/engine_import.h"

namespace orvantis {

namespace {

EngineModule LoadOdbcEngine() { return LoadEngine({"engine-odbc", "libodbc2"}); }

// A DSN of the ODBC driver manager, as an ODBC data source. Without the module
// or unixODBC there are no such names.
std::optional<DataSource> FindOdbcDataSource(const std::string& name) {
  std::string spelled;
  try {
    if (!LoadOdbcEngine().FindDataSource(name, &spelled)) return std::nullopt;
  } catch (const Exception&) {
    return std::nullopt;
  }
  DataSource source;
  source.name = name;
  source.type = "ODBC";
  source.dsn = spelled;
  source.defined_in = "the ODBC driver manager";
  return source;
}

}  // namespace

DataSource LookUpDataSource(const std::string& name) {
  if (std::optional<DataSource> defined = FindDefinedDataSource(name)) return *defined;
  if (std::optional<DataSource> dsn = FindOdbcDataSource(name)) return *dsn;
  throw EDBEngineError("Unknown data source '" + name + "' (looked in " + DataSourceFilesText() +
                       " and the ODBC data sources)");
}

std::unique_ptr<Connection> ConnectDataSource(const DataSource& source,
                                              const EngineServices& services) {
  if (source.type == "STANDARD") return ConnectDirectory(source, services);
  if (source.type == "POSTGRESQL") {
    if (!kHasPostgresqlEngine) {
      throw EDBEngineError("Data source '" + source.name +
                           "' is of type POSTGRESQL, which is not available on this system: "
                           "reach the server through ODBC");
    }
    return LoadEngine(
               {.name = "engine-postgresql", .package = "libpq5", .defers_gnutls_start = true})
        .Connect(source, services);
  }
  if (source.type == "ODBC") return LoadOdbcEngine().Connect(source, services);
  throw EDBEngineError("Data source '" + source.name + "' has the unknown type '" + source.type +
                       "'");
}

}  // namespace orvantis
