// SPDX-License-Identifier: MIT
#include "tools/system_text.h"

namespace orvantis::tool {

std::vector<std::string> ToolArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// Defined empty so that the defaulted destructor can destroy unique_ptr's type; replaced_ stays
// null and no stream changes.
struct SystemTextStreams::Replaced {};

SystemTextStreams::SystemTextStreams() = default;
SystemTextStreams::~SystemTextStreams() = default;

}  // namespace orvantis::tool
