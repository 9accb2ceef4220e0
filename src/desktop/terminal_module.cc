#include "desktop/terminal_module.h"

namespace orvantis {

const TerminalEntry& TerminalModule() {
  // Loaded once: a module is never unloaded, and a failed load is tried again
  // at the next need.
  static const TerminalEntry* entry = nullptr;
  if (entry == nullptr) {
    entry = &LoadModule<TerminalEntry>(kTerminalModuleName, kTerminalEntrySymbol,
                                       kTerminalModulePackage);
  }
  return *entry;
}

}  // namespace orvantis
