// SPDX-License-Identifier: MIT
// The tool's command line and standard streams in the program's text (see
// runtime/code_page.h): on Windows the arguments come wide from the system and
// what the tool prints goes out in the ANSI code page, as the console shows
// it; on Linux both are the bytes as they are.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvantis::tool {

// The arguments, argv[0] included.
std::vector<std::string> ToolArguments(int argc, char** argv);

// While this lives, std::cout and std::cerr take the program's text.
class SystemTextStreams {
 public:
  SystemTextStreams();
  ~SystemTextStreams();
  SystemTextStreams(const SystemTextStreams&) = delete;
  SystemTextStreams& operator=(const SystemTextStreams&) = delete;

 private:
  struct Replaced;
  std::unique_ptr<Replaced> replaced_;
};

}  // namespace orvantis::tool
