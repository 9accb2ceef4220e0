// SPDX-License-Identifier: MIT
// The kinds of data source. Each engine's folder says what its engine serves
// (src/store/NAME/NAME_kind.cc defines NAME::kEngine); the build's list of
// engines (cmake/Engines.cmake) registers every engine of the list, built here
// or not, so that a data source of a kind that this build lacks is answered
// with what to use instead. The folder of table files (STANDARD) is the
// layer's own kind. The program, the administrator's tool and the fuzz
// targets all read the kinds from here.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/module.h"
#include "store/data_source.h"

namespace orvantis {

// A setting that says where a kind's data is.
struct WhereSetting {
  const char* key = nullptr;
  const char* listed_as = "";  // what `list` puts before its value, e.g. "DSN="
};

// A setting that a kind takes beyond where its data is, and the tool's `add`
// option of the same name that writes it.
struct OptionalSetting {
  const char* key;
  const char* value;      // the option's value, as the usage names it
  const char* help;       // `add --help`: what it is
  const char* goes_with;  // the refusal where a kind does not take it: "a server's data source"
};

inline constexpr OptionalSetting kLoginUser = {
    "user", "USER", "the user name shown in the login prompt", "a server's data source"};

// An option of the tool's `add` that adds a data source of the kind.
struct AddOption {
  const char* name = nullptr;  // the long option, without "--"
  const char* value = "";      // its value, as the usage names it
  const char* setting = "";    // the setting that its value becomes
  const char* shown = "";      // the confirmation's words before the value, e.g. "server "
  const char* help = "";       // `add --help`: what it adds, lines without their indent
};

struct DataSourceKind {
  const char* type;  // as a data-source file's `type` spells it, in upper case
  // The settings that say where its data is: with one, that one must be
  // given; with two, exactly one of them with a value.
  std::array<WhereSetting, 2> where;
  std::array<const OptionalSetting*, 2> optional = {};
  // A folder of table files, no server: its `path` may be given empty (the
  // current directory), is resolved against the file that names it, and its
  // deadline is kTableFileDeadline unless it gives one.
  bool folder = false;
  // Who keeps the system's named data sources of this kind, which its engine
  // finds when no data-source file defines a name; null where there are none.
  const char* system_names_kept_by = nullptr;
  // Where the build lacks it: what to use instead, for the program and for
  // the tool's `add`.
  const char* instead = "";
  const char* add_instead = "";
  // The tool: its `add` options, in the order that the help lists them, and
  // the summary of the tool's help ("an ODBC data source: ...").
  std::array<AddOption, 2> add;
  const char* summary = "";
};

// What an engine's folder says of it: NAME::kEngine.
struct EngineFacts {
  const DataSourceKind* kind = nullptr;  // null for an engine of table files only
  // Its libraries set GnuTLS up as they load (runtime/module.h).
  bool defers_gnutls_start = false;
};

// An engine of the build's list, as the generated registration gives it.
struct RegisteredEngine {
  const char* name;     // its folder's name
  const char* module;   // "engine-NAME"; null for one that the program links
  const char* package;  // "orvantis-guid-NAME", which holds the module
  const EngineFacts* facts;
  bool built;  // built for this system
};

// Every engine of the build's list, in its order (generated from
// cmake/Engines.cmake).
std::span<const RegisteredEngine> RegisteredEngines();

// Every kind: the folder of table files first, then those of the engines.
const std::vector<const DataSourceKind*>& DataSourceKinds();

// The kind of that type; null for a type that no kind has.
const DataSourceKind* FindDataSourceKind(std::string_view type);

// Whether this build has the kind: its engine is built for this system.
bool BuiltHere(const DataSourceKind& kind);

// The module of the kind's engine; nothing for the folder of table files.
std::optional<ModuleFile> EngineModuleOf(const DataSourceKind& kind);

// The module of the engine NAME (e.g. "paradox"); a failure where the build
// has none.
ModuleFile EngineModuleNamed(std::string_view name);

// Every setting key that some kind takes.
bool IsKindSetting(std::string_view key);

// The setting that says where `source`'s data is, as `list` shows it.
std::string WhereText(const DataSourceKind& kind, const DataSource& source);

}  // namespace orvantis
