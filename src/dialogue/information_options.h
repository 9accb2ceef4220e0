// SPDX-License-Identifier: MIT
// The arguments that orvantis-guid answers, each only as the sole argument:
// `--help` and `--version`, as Linux users expect of any program, and
// `--print` for scripts. Every other command line is ignored and the dialogue
// runs.
#pragma once

#include <optional>
#include <string>

namespace orvantis {

// The text to print instead of running the dialogue, or nothing.
std::optional<std::string> InformationRequested(int argc, const char* const argv[]);

// True when the GUID alone is to be printed instead of running the dialogue.
bool PrintRequested(int argc, const char* const argv[]);

}  // namespace orvantis
