// SPDX-License-Identifier: MIT
// The data-access layer's prompts on the controlling terminal.
#pragma once

#include "runtime/prompts.h"

namespace orvantis::terminal {

// The module's one prompts object; it holds nothing between prompts.
TerminalPrompts& PasswordPrompts();

}  // namespace orvantis::terminal
