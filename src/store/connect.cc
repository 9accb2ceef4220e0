#include "store/connect.h"

#include "runtime/exception.h"
#include "store/directory_connection.h"
#include "store/engine_import.h"

namespace orvantis {

std::unique_ptr<Connection> ConnectDataSource(const DataSource& source,
                                              const EngineServices& services) {
  if (source.type == "STANDARD") return ConnectDirectory(source, services);
  if (source.type == "POSTGRESQL") {
    return LoadEngine("engine-postgresql", "libpq5").Connect(source, services);
  }
  throw EDBEngineError("Data source '" + source.name + "' has the unknown type '" + source.type +
                       "'");
}

}  // namespace orvantis
