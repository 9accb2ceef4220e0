// SPDX-License-Identifier: MIT
#include "desktop/terminal_module.h"

#include "runtime/module.h"

namespace orvantis {

const OrvTerminalMethods& TerminalModule() {
  // Loaded once: a module is never unloaded, and a failed load is tried again
  // at the next need.
  static const OrvTerminalMethods* methods = nullptr;
  if (methods == nullptr) {
    methods = &LoadModule<OrvTerminalMethods>(kTerminalModule, kTerminalEntrySymbol);
  }
  return *methods;
}

}  // namespace orvantis
