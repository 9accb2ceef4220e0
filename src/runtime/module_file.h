// SPDX-License-Identifier: MIT
// The system's part in loading a module (module-posix.cc, module-win32.cc):
// opening its file and finding its entry. What the entry returns is checked
// alike on every system (module.cc).
#pragma once

#include <string>

#include "runtime/module.h"

namespace orvantis {

struct OpenedModule {
  std::string path;      // the file, as failures name it
  OrvModuleEntry entry;  // null when the file has no such entry
};

// Opens `module` from the module folder, never to be closed (a module's
// objects live as long as the process), and finds its entry `symbol`. A file
// that cannot be opened is a failure that says why.
OpenedModule OpenModuleFile(const ModuleFile& module, const char* symbol);

}  // namespace orvantis
