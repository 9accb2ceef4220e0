// SPDX-License-Identifier: MIT
#include <iostream>

#include "dialogue/program_services.h"
#include "tools/check.h"
#include "tools/commands.h"

namespace orvantis::tool {

// Prints one report in the chosen form and returns its status as the exit code. operands[0] is
// read unchecked, so CheckCommandLine must already have refused a line without an operand.
int Check(const CommandLine& line) {
  CheckReport report = CheckDataSource(line.operands[0], ProgramEngineServices());
  std::cout << (line.Has(kJsonOption) ? CheckJson(report) : CheckText(report));
  return report.Status();
}

}  // namespace orvantis::tool
