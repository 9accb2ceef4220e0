// SPDX-License-Identifier: MIT
// The terminal module (desktop-terminal): the save dialog and the data-access
// layer's prompts on the controlling terminal. It links the line-editing
// library, which a run that shows no dialog and no prompt never loads.
#pragma once

#include "runtime/module.h"
#include "runtime/module_abi.h"

namespace orvantis {

inline constexpr ModuleFile kTerminalModule = {"desktop-terminal", "orvantis-guid"};
inline constexpr const char* kTerminalEntrySymbol = "orvantis_terminal_entry";

// The module's functions, loaded on the first call.
const OrvTerminalMethods& TerminalModule();

}  // namespace orvantis
