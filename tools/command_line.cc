// SPDX-License-Identifier: MIT
#include "tools/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <utility>

#include "tools/kind_options.h"

namespace orvantis::tool {

namespace {

struct OptionSpec {
  std::string name;
  bool takes_value;
};

// Every option of every command: those of `add` come from the kinds of data
// source (kind_options.h); another is a line here and a name in its
// command's spec.
const std::vector<OptionSpec>& Options() {
  static const std::vector<OptionSpec> options = [] {
    std::vector<OptionSpec> all = {{"help", false}, {"version", false}, {"json", false},
                                   {"file", true},  {"system", false},  {"replace", false}};
    for (AddOptionName& option : AddOptionNames()) {
      all.push_back({std::move(option.name), option.takes_value});
    }
    return all;
  }();
  return options;
}
constexpr int kFirstOptionCode = 256;  // above every short option's character

std::vector<option> LongOptions() {
  std::vector<option> options;
  int code = kFirstOptionCode;
  for (const OptionSpec& spec : Options()) {
    options.push_back(
        {spec.name.c_str(), spec.takes_value ? required_argument : no_argument, nullptr, code++});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

const OptionSpec* SpecOfCode(int code) {
  const std::vector<OptionSpec>& options = Options();
  return code >= kFirstOptionCode && code < kFirstOptionCode + static_cast<int>(options.size())
             ? &options[static_cast<std::size_t>(code - kFirstOptionCode)]
             : nullptr;
}

std::string NameOfCode(int code) {
  const OptionSpec* spec = SpecOfCode(code);
  return spec != nullptr ? spec->name : "";
}

// getopt_long's complaint, as the one line of a usage error. Its own messages
// are off (opterr = 0) so that every usage error has the same two lines. What
// went wrong is told by the option itself: glibc answers a value given to a
// flag with '?', MinGW-w64's (BSD) getopt_long with ':'.
[[noreturn]] void RefuseOption(char* const argv[]) {
  if (const OptionSpec* spec = SpecOfCode(optopt)) {
    throw UsageError(
        std::string("option '--") + spec->name +
        (spec->takes_value ? "' requires an argument" : "' doesn't allow an argument"));
  }
  if (optopt != 0) throw UsageError(std::string("invalid option -- '") + char(optopt) + "'");
  std::string given = argv[optind - 1];
  throw UsageError("unrecognized option '" + given.substr(0, given.find('=')) + "'");
}

}  // namespace

CommandLine ParseCommandLine(int argc, char* const argv[]) {
  std::vector<option> long_options = LongOptions();
  CommandLine line;
  opterr = 0;
  optind = 0;  // a full restart (glibc and BSD alike): tests parse more than one line in a process
  for (;;) {
    int index = -1;
    int result = getopt_long(argc, argv, ":", long_options.data(), &index);
    if (result == -1) break;
    if (result == '?' || result == ':') RefuseOption(argv);
    std::string name = NameOfCode(result);
    if (name == "help") {
      line.help = true;
    } else if (name == "version") {
      line.version = true;
    } else if (!line.options.emplace(name, optarg != nullptr ? optarg : "").second) {
      throw UsageError("option '--" + name + "' given more than once");
    }
  }
  for (int i = optind; i < argc; ++i) {
    if (i == optind) {
      line.command = argv[i];
    } else {
      line.operands.push_back(argv[i]);
    }
  }
  return line;
}

void CheckCommandLine(const CommandLine& line, const CommandSpec& spec) {
  for (const auto& [name, value] : line.options) {
    if (std::find(spec.options.begin(), spec.options.end(), name) == spec.options.end()) {
      throw UsageError("'" + spec.name + "' takes no option '--" + name + "'");
    }
  }
  if (line.operands.size() < spec.operands.size()) {
    throw UsageError("'" + spec.name + "' needs " + spec.operands[line.operands.size()]);
  }
  if (line.operands.size() > spec.operands.size()) {
    throw UsageError("unexpected argument '" + line.operands[spec.operands.size()] + "' for '" +
                     spec.name + "'");
  }
}

}  // namespace orvantis::tool
