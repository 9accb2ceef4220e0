// SPDX-License-Identifier: MIT
#include "dialogue/command_line.h"

#include <getopt.h>

#include <iterator>
#include <string_view>
#include <vector>

#include "runtime/visible_text.h"
#include "store/data_source.h"

namespace orvantis {

namespace {

using Action = CommandLine::Action;

// Applies an option to the line; gives what is wrong with its value, or "".
using Apply = std::string (*)(CommandLine& line, std::string_view value);

struct OptionSpec {
  const char* name;
  bool takes_value;
  Apply apply;
};

// Every option; a new one is a line here and a line in the help.
constexpr OptionSpec kOptions[] = {
    {"print", false,
     [](CommandLine& line, std::string_view) -> std::string {
       line.action = Action::kPrint;
       return "";
     }},
    {"deadline", true,
     [](CommandLine& line, std::string_view value) -> std::string {
       // The data-source file's own rule, so that both take the same values.
       line.deadline = ParseDeadline(value);
       if (line.deadline) return "";
       return "invalid argument " + VisibleQuoted(value) +
              " for '--deadline': give seconds from 0.1 to 86400";
     }},
    {"verbose", false,
     [](CommandLine& line, std::string_view) -> std::string {
       line.verbose = true;
       return "";
     }},
    {"help", false,
     [](CommandLine& line, std::string_view) -> std::string {
       line.action = Action::kHelp;
       return "";
     }},
    {"version", false,
     [](CommandLine& line, std::string_view) -> std::string {
       line.action = Action::kVersion;
       return "";
     }},
};
constexpr int kOptionCount = static_cast<int>(std::size(kOptions));
constexpr int kFirstOptionCode = 256;  // above every short option's character

const OptionSpec* SpecOfCode(int code) {
  int index = code - kFirstOptionCode;
  return index >= 0 && index < kOptionCount ? &kOptions[index] : nullptr;
}

std::vector<option> LongOptions() {
  std::vector<option> options;
  int code = kFirstOptionCode;
  for (const OptionSpec& spec : kOptions) {
    options.push_back(
        {spec.name, spec.takes_value ? required_argument : no_argument, nullptr, code++});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// getopt_long's complaint about the option just read, in its own words; its
// own messages are off (opterr = 0) so that every usage error reads alike on
// every system. glibc answers a value given to a flag with '?', MinGW-w64's
// (BSD) getopt_long with ':'.
std::string RefusedOption(char* const argv[]) {
  if (const OptionSpec* spec = SpecOfCode(optopt)) {
    return std::string("option '--") + spec->name +
           (spec->takes_value ? "' requires an argument" : "' doesn't allow an argument");
  }
  if (optopt != 0) return VisibleText(std::string("invalid option -- '") + char(optopt) + "'");
  std::string_view given = argv[optind - 1];
  given = given.substr(0, given.find('='));
  // A start that more than one option shares (--ver: --verbose, --version).
  std::string possible;
  int sharing = 0;
  for (const OptionSpec& spec : kOptions) {
    if (given.size() <= 2 || !std::string_view(spec.name).starts_with(given.substr(2))) continue;
    possible += std::string(" '--") + spec.name + "'";
    ++sharing;
  }
  if (sharing > 1)
    return "option " + VisibleQuoted(given) + " is ambiguous; possibilities:" + possible;
  return "unrecognized option " + VisibleQuoted(given);
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(int argc, char* const argv[], std::string* problem) {
  std::vector<option> long_options = LongOptions();
  CommandLine line;
  opterr = 0;
  optind = 0;  // a full restart (glibc and BSD alike): tests parse more than one line
  for (;;) {
    int result = getopt_long(argc, argv, ":", long_options.data(), nullptr);
    if (result == -1) break;
    const OptionSpec* spec = SpecOfCode(result);
    if (spec == nullptr) {
      *problem = RefusedOption(argv);
      return std::nullopt;
    }
    *problem = spec->apply(line, optarg != nullptr ? optarg : "");
    if (!problem->empty()) return std::nullopt;
    // As GNU tools do, --help and --version answer at once, whatever follows.
    if (line.action == Action::kHelp || line.action == Action::kVersion) return line;
  }
  if (optind < argc) {
    *problem = "unexpected argument " + VisibleQuoted(argv[optind]);
    return std::nullopt;
  }
  return line;
}

std::string UsageErrorText(const std::string& problem) {
  return "orvantis-guid: " + problem + "\nTry 'orvantis-guid --help' for more information.\n";
}

}  // namespace orvantis
