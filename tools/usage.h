// SPDX-License-Identifier: MIT
// The help texts of orvantis-datasource.
#pragma once

#include <string>

namespace orvantis::tool {

// `orvantis-datasource --help`.
std::string ToolHelp();

// `orvantis-datasource COMMAND --help`; empty for a word that is no command.
std::string CommandHelp(const std::string& command);

}  // namespace orvantis::tool
