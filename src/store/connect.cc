#include "store/connect.h"

#include "runtime/exception.h"
#include "store/directory_connection.h"

namespace orvantis {

const EngineEntry& LoadEngine(const std::string& file, const std::string& package) {
  return LoadModule<EngineEntry>(file, kEngineEntrySymbol, package);
}

std::unique_ptr<Connection> ConnectDataSource(const DataSource& source,
                                              const EngineServices& services) {
  if (source.type == "STANDARD") return ConnectDirectory(source, services);
  if (source.type == "POSTGRESQL") {
    const EngineEntry& engine = LoadEngine("engine-postgresql.so", "libpq5");
    return engine.connect(source, services);
  }
  throw EDBEngineError("Data source '" + source.name + "' has the unknown type '" + source.type +
                       "'");
}

}  // namespace orvantis
