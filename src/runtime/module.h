// Modules: parts of the program with a heavy library of their own (a database
// client, line editing) are shared objects beside the executable, opened on first
// need, so that a run pays only for what it uses.
//
// Each module exports one extern "C" function that returns its entry: a
// `ModuleHeader` first, then the module's factories. The interface is compiled in
// the same tree with the same flags; the header lets a module that was replaced
// under a running program be refused instead of called.
#pragma once

#include <cstdint>
#include <string>

#include "build_id.h"

namespace orvantis {

inline constexpr std::uint32_t kModuleInterfaceVersion = 1;

struct ModuleHeader {
  std::uint32_t interface_version;
  const char* build_id;
};

inline constexpr ModuleHeader kThisModuleHeader = {kModuleInterfaceVersion, kBuildId};

// The folder that holds the modules, found from the executable's own path.
std::string ModuleDirectory();

// Opens the module `name` (e.g. "engine-postgresql": engine-postgresql.so, or
// engine-postgresql.dll on Windows) from the module folder and calls its
// entry function `symbol`, checking the header. `package` names what provides
// the module's library, for the failure when it cannot be loaded.
const ModuleHeader* LoadModuleEntry(const std::string& name, const char* symbol,
                                    const std::string& package);

template <typename Entry>
const Entry& LoadModule(const std::string& name, const char* symbol, const std::string& package) {
  // Every entry starts with its header (standard layout), checked by the loader.
  return *reinterpret_cast<const Entry*>(LoadModuleEntry(name, symbol, package));
}

}  // namespace orvantis
