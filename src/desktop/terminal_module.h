// The terminal module (desktop-terminal.so): the save dialog and the data-access
// layer's prompts on the controlling terminal. It links the line-editing
// library, which a run that shows no dialog and no prompt never loads.
#pragma once

#include <string>

#include "desktop/save_dialog.h"
#include "runtime/module.h"
#include "runtime/prompts.h"

namespace orvantis {

struct TerminalEntry {
  ModuleHeader header;
  // Shows the save dialog with `settings`; on true, settings->file_name holds
  // the accepted full path.
  bool (*execute_save_dialog)(SaveDialogSettings* settings);
  // The prompts; the object lives as long as the process.
  TerminalPrompts* (*prompts)();
};

inline constexpr const char* kTerminalModuleFile = "desktop-terminal.so";
inline constexpr const char* kTerminalEntrySymbol = "orvantis_terminal_entry";
inline constexpr const char* kTerminalModulePackage = "libedit2";

// The module's entry, loaded on the first call.
const TerminalEntry& TerminalModule();

}  // namespace orvantis
