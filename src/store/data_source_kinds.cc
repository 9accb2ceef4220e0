// SPDX-License-Identifier: MIT
#include "store/data_source_kinds.h"

#include "runtime/exception.h"

namespace orvantis {

namespace {

// A folder of table files, each of which chooses its engine by its content
// (table_file.h): the layer's own kind.
constexpr DataSourceKind kStandardKind = {
    .type = "STANDARD",
    .where = {{{.key = "path"}}},
    .folder = true,
    .add = {{{.name = "dir",
              .value = "PATH",
              .setting = "path",
              .shown = "directory ",
              .help = "a STANDARD data source: a folder of table files, kept as\n"
                      "its normalised absolute path"}}},
    .summary = "a STANDARD data source: a folder of table files",
};

// Matches by the kind's address, not its type text, so `kind` must be the very object that an
// engine's facts point to. A copy would match nothing and be taken for the layer's own kind, as
// kStandardKind is: it belongs to no engine and gives null.
const RegisteredEngine* EngineOf(const DataSourceKind& kind) {
  for (const RegisteredEngine& engine : RegisteredEngines()) {
    if (engine.facts->kind == &kind) return &engine;
  }
  return nullptr;
}

ModuleFile ModuleOf(const RegisteredEngine& engine) {
  return {.name = engine.module,
          .package = engine.package,
          .defers_gnutls_start = engine.facts->defers_gnutls_start};
}

}  // namespace

// The list is put together once, on the first call, and kept for the program's life, so the kind
// pointers handed out from it stay good. Engines that are not built are in it too, while those
// without a kind of their own are left out.
const std::vector<const DataSourceKind*>& DataSourceKinds() {
  static const std::vector<const DataSourceKind*> kinds = [] {
    std::vector<const DataSourceKind*> all = {&kStandardKind};
    for (const RegisteredEngine& engine : RegisteredEngines()) {
      if (engine.facts->kind != nullptr) all.push_back(engine.facts->kind);
    }
    return all;
  }();
  return kinds;
}

const DataSourceKind* FindDataSourceKind(std::string_view type) {
  for (const DataSourceKind* kind : DataSourceKinds()) {
    // An exact comparison: "ODBC" finds its kind, "odbc" does not, so a caller puts the type in
    // upper case first.
    if (type == kind->type) return kind;
  }
  return nullptr;
}

bool BuiltHere(const DataSourceKind& kind) {
  const RegisteredEngine* engine = EngineOf(kind);
  // No engine means the folder of table files, which needs none and so is in every build.
  return engine == nullptr || engine->built;
}

std::optional<ModuleFile> EngineModuleOf(const DataSourceKind& kind) {
  const RegisteredEngine* engine = EngineOf(kind);
  // An engine without a module name is linked into the program, so there is nothing to load for it
  // either.
  if (engine == nullptr || engine->module == nullptr) return std::nullopt;
  return ModuleOf(*engine);
}

ModuleFile EngineModuleNamed(std::string_view name) {
  for (const RegisteredEngine& engine : RegisteredEngines()) {
    // An engine that is registered but not built, or that is linked in, is passed over and ends in
    // the failure below, the same as an unknown name.
    if (name == engine.name && engine.built && engine.module != nullptr) return ModuleOf(engine);
  }
  throw EDBEngineError("This build has no engine module " + std::string(name));
}

bool IsKindSetting(std::string_view key) {
  for (const DataSourceKind* kind : DataSourceKinds()) {
    for (const WhereSetting& where : kind->where) {
      // `where` has two places and a kind may fill just one. The other's key is null, and
      // comparing a string_view with a null pointer is undefined, so the null test comes first.
      if (where.key != nullptr && key == where.key) return true;
    }
    for (const OptionalSetting* optional : kind->optional) {
      if (optional != nullptr && key == optional->key) return true;
    }
  }
  return false;
}

// A folder's path is given as it stands, even when empty. For a server the first `where` setting
// with a value counts, with its prefix: "DSN=" and the value Guid give "DSN=Guid".
std::string WhereText(const DataSourceKind& kind, const DataSource& source) {
  if (kind.folder) return source.Setting(kind.where[0].key);
  for (const WhereSetting& where : kind.where) {
    if (where.key != nullptr && !source.Setting(where.key).empty()) {
      return where.listed_as + source.Setting(where.key);
    }
  }
  return "";
}

}  // namespace orvantis
