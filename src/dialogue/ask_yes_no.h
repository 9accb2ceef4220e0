// SPDX-License-Identifier: MIT
// The yes/no question of the dialogue.
#pragma once

#include <string_view>

#include "runtime/console.h"

namespace orvantis {

// Writes `prompt` (flushed, no line break), reads one answer line, writes an
// empty line whatever the answer, and gives yes when the answer passes the yes
// test (YesAnswer).
bool AskYesNo(Console& console, std::string_view prompt);

}  // namespace orvantis
