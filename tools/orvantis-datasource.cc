// SPDX-License-Identifier: MIT
// orvantis-datasource: the administrator's tool for the table store. Lists,
// adds and removes named data sources, creates an empty GUID table in one, and
// shows what a data source holds.

#include <cerrno>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "runtime/io_error.h"
#include "runtime/system_error.h"
#include "runtime/version_text.h"
#include "tools/command_line.h"
#include "tools/commands.h"
#include "tools/kind_options.h"
#include "tools/system_text.h"
#include "tools/target_file.h"
#include "tools/usage.h"

namespace orvantis::tool {
namespace {

constexpr int kUsageErrorExit = 2;

struct Command {
  CommandSpec spec;
  int (*run)(const CommandLine&);
};

// The options of the commands that change a data-source file: which file.
const std::vector<std::string> kFileOptions = {kFileOption, kSystemOption};

// `add` takes each option that names a kind, and those that go with them.
std::vector<std::string> AddOptions() {
  std::vector<std::string> options = kFileOptions;
  options.push_back(kReplaceOption);
  for (const AddOptionName& option : AddOptionNames()) options.push_back(option.name);
  return options;
}

const Command kCommands[] = {
    {{"list", {}, {kJsonOption}}, List},
    {{"show", {"NAME"}, {kJsonOption}}, Show},
    {{"add", {"NAME"}, AddOptions()}, Add},
    {{"remove", {"NAME"}, kFileOptions}, Remove},
    {{"set", {"NAME", "KEY=VALUE"}, kFileOptions}, Set},
    {{"unset", {"NAME", "KEY"}, kFileOptions}, Unset},
    {{"create-table", {"NAME"}, {}}, CreateTable},
    {{"check", {"NAME"}, {kJsonOption}}, Check},
};

const Command& FindCommand(const std::string& name) {
  for (const Command& command : kCommands) {
    if (command.spec.name == name) return command;
  }
  throw UsageError("unknown command '" + name + "'");
}

int Run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  CommandLine line = ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
  if (line.version) {
    std::cout << VersionText("orvantis-datasource (orvantis-guid)");
    return 0;
  }
  if (line.help && line.command.empty()) {
    std::cout << ToolHelp();
    return 0;
  }
  if (line.command.empty()) throw UsageError("missing command");
  const Command& command = FindCommand(line.command);
  if (line.help) {
    std::cout << CommandHelp(line.command);
    return 0;
  }
  CheckCommandLine(line, command.spec);
  return command.run(line);
}

}  // namespace
}  // namespace orvantis::tool

int main(int argc, char** argv) {
  using namespace orvantis::tool;
  SystemTextStreams streams;
  try {
    int code = Run(ToolArguments(argc, argv));
    errno = 0;
    std::cout.flush();
    if (!std::cout) {
      // The failed write's errno, where the stream left it, as GNU tools say it.
      const int error = errno;
      std::cerr << "orvantis-datasource: write error"
                << (error != 0 ? ": " + orvantis::SystemErrorWords(error) : std::string()) << "\n";
      return 1;
    }
    return code;
  } catch (const UsageError& failure) {
    std::cerr << "orvantis-datasource: " << failure.Message()
              << "\nTry 'orvantis-datasource --help'.\n";
    return kUsageErrorExit;
  } catch (const std::bad_alloc&) {  // whose text would be the run time's class name
    std::cerr << "orvantis-datasource: out of memory\n";
    return 1;
  } catch (const orvantis::Exception& failure) {
    std::cerr << "orvantis-datasource: " << orvantis::MessageWithSystemWords(failure) << "\n";
    return 1;
  } catch (const std::exception& failure) {
    std::cerr << "orvantis-datasource: " << failure.what() << "\n";
    return 1;
  }
}
