// SPDX-License-Identifier: MIT
// orvantis-guid's command line, read as GNU tools read theirs: long options
// anywhere, as `--opt=value` or `--opt value`, and `--` ending them. The
// program has no operands: an argument that it does not know is a usage
// error, before anything is read, connected or written, since a mistyped
// option that ran the dialogue could store the installation's first GUID.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace orvantis {

struct CommandLine {
  enum class Action { kDialogue, kPrint, kHelp, kVersion };
  Action action = Action::kDialogue;
  // The run's deadline over the data source's own.
  std::optional<std::chrono::milliseconds> deadline;
  // A trace of every step on standard error.
  bool verbose = false;
};

// What the command line asks for, or in `problem` getopt's words for what is
// wrong with it (`unrecognized option '--prnit'`) and nothing.
std::optional<CommandLine> ParseCommandLine(int argc, char* const argv[], std::string* problem);

// The two lines on standard error that refuse a command line.
std::string UsageErrorText(const std::string& problem);

// The exit status of a command line that was refused.
inline constexpr int kUsageError = 2;

}  // namespace orvantis
