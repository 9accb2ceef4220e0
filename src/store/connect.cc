// SPDX-License-Identifier: MIT
#include "store/connect.h"

#include <optional>

#include "runtime/exception.h"
#include "runtime/module.h"
#include "runtime/visible_text.h"
#include "store/data_source_kinds.h"
#include "store/directory_connection.h"
#include "store/engine_import.h"

namespace orvantis {

namespace {

// The engine of a kind with system names, if its module loads: without the
// module or the engine's library there are no such names to look in.
std::optional<EngineModule> SystemNamesEngine(const DataSourceKind& kind) {
  // Both tests come before any module is sought or loaded, so a kind without system names costs a
  // lookup nothing.
  if (kind.system_names_kept_by == nullptr || !BuiltHere(kind)) return std::nullopt;
  std::optional<ModuleFile> module = EngineModuleOf(kind);
  if (!module) return std::nullopt;
  try {
    // A load failure counts as "no names here", so the search goes on to the next kind.
    // ConnectDataSource lets the same failure through, because there the user has asked for this
    // very engine.
    return LoadEngine(*module);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

// A named data source of the system (a DSN of the ODBC driver manager), as a
// data source of `kind`. A driver manager that fails to answer knows none.
std::optional<DataSource> FindSystemDataSource(const EngineModule& engine,
                                               const DataSourceKind& kind,
                                               const std::string& name) {
  std::string spelled;
  try {
    if (!engine.FindDataSource(name, &spelled)) return std::nullopt;
  } catch (const Exception&) {
    return std::nullopt;
  }
  DataSource source;
  source.name = name;
  source.type = kind.type;
  // The new source keeps the caller's spelling as its name, while the engine's spelling becomes
  // the value of the kind's first `where` setting. Its deadline stays at the default and its line
  // at 0.
  source.Set(kind.where[0].key, spelled);
  // Never null here: SystemNamesEngine gives no engine for a kind without this text, and a
  // std::string cannot be assigned from a null pointer.
  source.defined_in = kind.system_names_kept_by;
  return source;
}

// The kind of `source`, which this build has; a failure otherwise.
const DataSourceKind& KindHere(const DataSource& source) {
  const DataSourceKind* kind = FindDataSourceKind(source.type);
  if (kind == nullptr) {
    throw EDBEngineError("Data source '" + source.name + "' has the unknown type '" + source.type +
                         "'");
  }
  if (!BuiltHere(*kind)) {
    throw EDBEngineError("Data source '" + source.name + "' is of type " + source.type +
                         ", which is not available on this system: " + kind->instead);
  }
  return *kind;
}

}  // namespace

DataSource LookUpDataSource(const std::string& name, TerminalPrompts* trace) {
  // A data-source file that cannot be read or parsed throws here, so the system's names are not
  // tried in its place.
  if (std::optional<DataSource> defined = FindDefinedDataSource(name, trace)) return *defined;
  std::string looked_in = DataSourceFilesText();
  for (const DataSourceKind* kind : DataSourceKinds()) {
    std::optional<EngineModule> engine = SystemNamesEngine(*kind);
    if (!engine) continue;
    if (std::optional<DataSource> named = FindSystemDataSource(*engine, *kind, name)) {
      TraceStep(trace, [&] {
        return "data source " + VisibleQuoted(name) + ": " + named->defined_in + ", as " +
               VisibleQuoted(named->Setting(kind->where[0].key));
      });
      return *named;
    }
    // Reached only when the engine loaded and did not give the name, so the final message lists no
    // kind that was skipped. With files a.ini and b.ini and one such kind X it reads "a.ini, b.ini
    // and the X data sources".
    looked_in += std::string(" and the ") + kind->type + " data sources";
  }
  throw EDBEngineError("Unknown data source '" + name + "' (looked in " + looked_in + ")");
}

std::unique_ptr<Connection> ConnectDataSource(const DataSource& source,
                                              const EngineServices& services) {
  // KindHere throws for an unknown or unavailable type before a module is looked for, so below an
  // empty `module` means a folder.
  std::optional<ModuleFile> module = EngineModuleOf(KindHere(source));
  // The caller's source is const, so the override goes into a copy: a source with 60 s and a
  // services deadline of 5 s connects with 5 s.
  DataSource bounded = source;
  if (services.deadline) bounded.deadline = *services.deadline;
  if (!module) {
    TraceStep(services.prompts,
              [&] { return "type " + source.type + ": a folder of table files"; });
    return ConnectDirectory(bounded, services);
  }
  // Told before the load, so that the trace already names the module if LoadEngine throws.
  TraceStep(services.prompts, [&] {
    return "type " + source.type + ": module " + VisibleText(ModuleFilePath(*module)) +
           "; deadline " + Deadline(bounded.deadline).LimitText() +
           (services.deadline ? " (--deadline)" : "");
  });
  EngineModule engine = LoadEngine(*module);
  TraceStep(services.prompts, [] { return "module loaded"; });
  return engine.Connect(bounded, services);
}

std::string CreateGuidTable(const DataSource& source, const EngineServices& services) {
  std::optional<ModuleFile> module = EngineModuleOf(KindHere(source));
  if (!module) return CreateDirectoryTable(source, services);
  return LoadEngine(*module).CreateTable(source, services);
}

void CheckSettingsToKeep(const DataSource& source) {
  std::optional<ModuleFile> module = EngineModuleOf(KindHere(source));
  // A folder has no engine to ask, so its settings pass once KindHere has accepted the type.
  if (module) LoadEngine(*module).CheckSettings(source);
}

}  // namespace orvantis
