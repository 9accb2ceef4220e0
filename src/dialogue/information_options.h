// SPDX-License-Identifier: MIT
// The two arguments that orvantis-guid answers, as Linux users expect of any
// program: `--help` and `--version`, each only as the sole argument. Every
// other command line is ignored and the dialogue runs.
#pragma once

#include <optional>
#include <string>

namespace orvantis {

// The text to print instead of running the dialogue, or nothing.
std::optional<std::string> InformationRequested(int argc, const char* const argv[]);

}  // namespace orvantis
