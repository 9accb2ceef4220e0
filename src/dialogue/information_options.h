// SPDX-License-Identifier: MIT
// What `--help` and `--version` print, as Linux users expect of any program,
// with the system's line breaks.
#pragma once

#include <string>

namespace orvantis {

std::string HelpText();
std::string VersionInformation();

}  // namespace orvantis
