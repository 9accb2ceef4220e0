// SPDX-License-Identifier: MIT
// The parts of the tool's help that differ between systems: what create-table
// makes on servers, where the data-source files are, and where the full
// documentation is. Those on POSTGRESQL data sources are shown where the
// build has that kind (usage.cc).
#pragma once

#include <string>

namespace orvantis::tool {

struct SystemHelp {
  const char* create_table_servers;  // `create-table --help`: what it creates on them
  std::string files;                 // which files hold the data sources, and which one it writes
  const char* documentation;         // the help's last line
};

const SystemHelp& ThisSystemHelp();

}  // namespace orvantis::tool
