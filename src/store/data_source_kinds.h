// SPDX-License-Identifier: MIT
// The kinds of data source, one line each: what a data-source file calls it,
// the engine module that reaches it and the package that module's library
// comes in, the settings it needs and the systems that have it. The program,
// the administrator's tool and the fuzz targets all read this table; the
// build's list of engines (cmake/Engines.cmake) builds and packages the
// modules it names.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "runtime/module.h"
#include "store/data_source.h"

namespace orvantis {

// The engine modules, each with the Debian package of its client library,
// which a failure to load it names. libpq brings GnuTLS, whose start a run
// seldom needs (runtime/module-posix.cc).
inline constexpr ModuleFile kParadoxEngine = {.name = "engine-paradox", .package = "pxlib1"};
inline constexpr ModuleFile kPostgresqlEngine = {
    .name = "engine-postgresql", .package = "libpq5", .defers_gnutls_start = true};
inline constexpr ModuleFile kOdbcEngine = {.name = "engine-odbc", .package = "libodbc2"};

enum SystemSet : unsigned {
  kPosix = 1u << 0,
  kWindows = 1u << 1,
  kEverySystem = kPosix | kWindows
};

// The system that this build is for (data_source_kinds-posix.cc, -win32.cc).
extern const SystemSet kThisSystem;

struct DataSourceKind {
  const char* type;  // as a data-source file's `type` spells it, in upper case
  // The module that reaches it; none for a folder, whose table files each
  // choose theirs (a Paradox table kParadoxEngine, a SQLite one the program).
  const ModuleFile* engine;
  // The settings that say where its data is: with one name, that one must be
  // given; with two, exactly one of them with a value.
  std::array<const char*, 2> where;
  // A folder of table files, no server: its `path` may be given empty (the
  // current directory), and it has no deadline.
  bool folder = false;
  // Who keeps the system's named data sources of this kind, which its engine
  // finds when no data-source file defines a name; null where there are none.
  const char* system_names_kept_by = nullptr;
  unsigned systems = kEverySystem;  // a SystemSet
};

inline constexpr DataSourceKind kDataSourceKinds[] = {
    {.type = "STANDARD", .engine = nullptr, .where = {"path"}, .folder = true},
    {.type = "POSTGRESQL",
     .engine = &kPostgresqlEngine,
     .where = {"connection"},
     .systems = kPosix},
    {.type = "ODBC",
     .engine = &kOdbcEngine,
     .where = {"dsn", "connection"},
     .system_names_kept_by = "the ODBC driver manager"},
};

// The kind of that type; null for a type that no kind has.
const DataSourceKind* FindDataSourceKind(std::string_view type);

// Whether this build has the kind: its engine is built for this system.
bool BuiltHere(const DataSourceKind& kind);

// The value of `source`'s setting `setting` ("path", "connection", "dsn" or
// "user"); empty for any other name.
const std::string& SettingOf(const DataSource& source, std::string_view setting);

}  // namespace orvantis
