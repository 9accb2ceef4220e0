// SPDX-License-Identifier: MIT
// Modules: parts of the program with a heavy library of their own (a database
// client, line editing) are shared objects beside the executable, opened on first
// need, so that a run pays only for what it uses.
//
// Each module exports one C function that returns its OrvModule (module_abi.h):
// the interface version, the build id and the module's table of functions. A
// module from another build (replaced under a running program, say) is refused
// instead of called.
#pragma once

#include <string>

#include "build_id.h"
#include "runtime/exception.h"
#include "runtime/module_abi.h"

namespace orvantis {

// What a module's entry returns for its table of functions; each module keeps
// its own copy.
constexpr OrvModule DescribeModule(const void* methods) {
  return {ORV_INTERFACE_VERSION, kBuildId, methods};
}

// A module file, and what its loading must know of it.
struct ModuleFile {
  const char* name;  // e.g. "engine-postgresql": the system's suffix, ".so" or ".dll", is added
  // The package that holds the module and brings its libraries: named when it
  // cannot be loaded (a module file or a library that is missing).
  const char* package;
  // Its libraries set GnuTLS up as they load, which a run with the module
  // seldom needs (module-posix.cc tells the cost).
  bool defers_gnutls_start = false;
};

// The folder that holds the modules, found from the executable's own path.
std::string ModuleDirectory();

// The file of `module` in that folder, as a run loads it.
std::string ModuleFilePath(const ModuleFile& module);

// Opens `module` from the module folder, calls its entry function `symbol`
// and checks what it returns.
const OrvModule& LoadModuleEntry(const ModuleFile& module, const char* symbol);

// Every table of functions across the boundary starts with its `version`,
// read before any later member: a table of another version is refused instead
// of called. `what` names the table's owner for the failure.
template <typename Table>
const Table* CheckedTable(const Table* table, const std::string& what) {
  if (table != nullptr && table->version != ORV_INTERFACE_VERSION) {
    throw Exception(what + " has a table of functions of interface version " +
                    std::to_string(table->version) + ", not " +
                    std::to_string(ORV_INTERFACE_VERSION));
  }
  return table;
}

// The module's table of functions, of the type that `symbol` promises.
template <typename Methods>
const Methods& LoadModule(const ModuleFile& module, const char* symbol) {
  return *CheckedTable(static_cast<const Methods*>(LoadModuleEntry(module, symbol).methods),
                       std::string("Module ") + module.name);
}

}  // namespace orvantis
