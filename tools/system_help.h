// SPDX-License-Identifier: MIT
// The parts of the tool's help that differ between systems: the servers it
// reaches, where the data-source files are, and where the full documentation is.
#pragma once

#include <string>

namespace orvantis::tool {

struct SystemHelp {
  const char* tool_servers;          // the tool's help: `add` for server data sources
  const char* add_usage_servers;     // `add --help`: its usage lines for them
  const char* add_options_servers;   // `add --help`: its options for them
  const char* create_table_servers;  // `create-table --help`: what it creates on them
  std::string files;                 // which files hold the data sources, and which one it writes
  const char* documentation;         // the help's last line
};

const SystemHelp& ThisSystemHelp();

}  // namespace orvantis::tool
