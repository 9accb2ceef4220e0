// SPDX-License-Identifier: MIT
// The command line of orvantis-datasource, as GNU tools take theirs: long
// options anywhere on the line, as `--opt=value` or `--opt value`, `--` ending
// the options, then a command word and its operands.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runtime/exception.h"

namespace orvantis::tool {

// A command line that the tool cannot take; shown as one line, with a pointer
// to --help, and exit code 2.
class UsageError : public Exception {
 public:
  using Exception::Exception;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string command;                         // empty when none was given
  std::vector<std::string> operands;           // the words after the command
  std::map<std::string, std::string> options;  // by long name; "" for a flag

  bool Has(const std::string& option) const { return options.count(option) != 0; }
  const std::string& Value(const std::string& option) const { return options.at(option); }
};

// Reads every option that any command knows; which command may have which is
// checked by CheckCommandLine.
CommandLine ParseCommandLine(int argc, char* const argv[]);

// What a command takes.
struct CommandSpec {
  std::string name;
  std::vector<std::string> operands;  // their names in the help, e.g. "NAME"
  std::vector<std::string> options;   // long names, without "--"
};

// Refuses operands too few or too many and options that the command does not take.
void CheckCommandLine(const CommandLine& line, const CommandSpec& spec);

}  // namespace orvantis::tool
