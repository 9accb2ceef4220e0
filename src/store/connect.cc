#include "store/connect.h"

#include "runtime/exception.h"
#include "store/directory_connection.h"

namespace orvantis {

const EngineEntry& LoadEngine(const std::string& name, const std::string& package) {
  return LoadModule<EngineEntry>(name, kEngineEntrySymbol, package);
}

std::unique_ptr<Connection> ConnectDataSource(const DataSource& source,
                                              const EngineServices& services) {
  if (source.type == "STANDARD") return ConnectDirectory(source, services);
  if (source.type == "POSTGRESQL") {
    const EngineEntry& engine = LoadEngine("engine-postgresql", "libpq5");
    return engine.connect(source, services);
  }
  throw EDBEngineError("Data source '" + source.name + "' has the unknown type '" + source.type +
                       "'");
}

}  // namespace orvantis
