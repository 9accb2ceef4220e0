// SPDX-License-Identifier: MIT
#include "store/connect.h"

#include <optional>

#include "runtime/exception.h"
#include "store/data_source_kinds.h"
#include "store/directory_connection.h"
#include "store/engine_import.h"

namespace orvantis {

namespace {

// A named data source of the system (a DSN of the ODBC driver manager), as a
// data source of `kind`. Without its engine module or the engine's library
// there are no such names.
std::optional<DataSource> FindSystemDataSource(const DataSourceKind& kind,
                                               const std::string& name) {
  std::string spelled;
  try {
    if (!LoadEngine(*kind.engine).FindDataSource(name, &spelled)) return std::nullopt;
  } catch (const Exception&) {
    return std::nullopt;
  }
  DataSource source;
  source.name = name;
  source.type = kind.type;
  source.dsn = spelled;
  source.defined_in = kind.system_names_kept_by;
  return source;
}

bool HasSystemNames(const DataSourceKind& kind) {
  return kind.system_names_kept_by != nullptr && BuiltHere(kind);
}

}  // namespace

DataSource LookUpDataSource(const std::string& name) {
  if (std::optional<DataSource> defined = FindDefinedDataSource(name)) return *defined;
  std::string looked_in = DataSourceFilesText();
  for (const DataSourceKind& kind : kDataSourceKinds) {
    if (!HasSystemNames(kind)) continue;
    if (std::optional<DataSource> named = FindSystemDataSource(kind, name)) return *named;
    looked_in += std::string(" and the ") + kind.type + " data sources";
  }
  throw EDBEngineError("Unknown data source '" + name + "' (looked in " + looked_in + ")");
}

std::unique_ptr<Connection> ConnectDataSource(const DataSource& source,
                                              const EngineServices& services) {
  const DataSourceKind* kind = FindDataSourceKind(source.type);
  if (kind == nullptr) {
    throw EDBEngineError("Data source '" + source.name + "' has the unknown type '" + source.type +
                         "'");
  }
  if (!BuiltHere(*kind)) {
    throw EDBEngineError("Data source '" + source.name + "' is of type " + source.type +
                         ", which is not available on this system: reach the server through ODBC");
  }
  if (kind->engine == nullptr) return ConnectDirectory(source, services);
  DataSource bounded = source;
  if (services.deadline) bounded.deadline = *services.deadline;
  return LoadEngine(*kind->engine).Connect(bounded, services);
}

}  // namespace orvantis
