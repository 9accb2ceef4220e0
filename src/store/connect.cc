#include "store/connect.h"

#include <optional>

#include "runtime/exception.h"
#include "store/directory_connection.h"

namespace orvantis {

const EngineEntry& LoadEngine(const std::string& file, const std::string& package) {
  return LoadModule<EngineEntry>(file, kEngineEntrySymbol, package);
}

namespace {

const EngineEntry& LoadOdbcEngine() { return LoadEngine("engine-odbc.so", "libodbc2"); }

// A DSN of the ODBC driver manager, as an ODBC data source. Without the module
// or unixODBC there are no such names.
std::optional<DataSource> FindOdbcDataSource(const std::string& name) {
  const EngineEntry* engine = nullptr;
  try {
    engine = &LoadOdbcEngine();
  } catch (const Exception&) {
    return std::nullopt;
  }
  std::string spelled;
  if (engine->find_data_source == nullptr || !engine->find_data_source(name, &spelled)) {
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
    const EngineEntry& engine = LoadEngine("engine-postgresql.so", "libpq5");
    return engine.connect(source, services);
  }
  if (source.type == "ODBC") return LoadOdbcEngine().connect(source, services);
  throw EDBEngineError("Data source '" + source.name + "' has the unknown type '" + source.type +
                       "'");
}

}  // namespace orvantis
