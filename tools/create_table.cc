// SPDX-License-Identifier: MIT
#include <iostream>

#include "dialogue/program_services.h"
#include "store/connect.h"
#include "tools/commands.h"

namespace orvantis::tool {

// The table is made by the data source's engine, as the program reaches it:
// a server's in the server's own types, a folder's as a SQLite table file.
int CreateTable(const CommandLine& line) {
  DataSource source = LookUpDataSource(line.operands[0]);
  std::cout << CreateGuidTable(source, ProgramEngineServices()) << "\n";
  return 0;
}

}  // namespace orvantis::tool
