// SPDX-License-Identifier: MIT
// The program's prompts on the controlling terminal, offered to the engines.
#pragma once

#include "runtime/prompts.h"

namespace orvantis {

TerminalPrompts& ProgramPrompts();

}  // namespace orvantis
