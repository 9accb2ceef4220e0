// SPDX-License-Identifier: MIT
#include "tools/new_source.h"

#include <ctype.h>

#include "tools/command_line.h"

namespace orvantis::tool {

// Values are read back by an INI parser that trims blanks, cuts inline comments
// and rejects long lines: refuse what would not survive the trip.
void CheckValue(const std::string& what, const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos || value.find(" ;") != std::string::npos ||
      value.find("\t;") != std::string::npos ||
      (!value.empty() && (isspace(static_cast<unsigned char>(value.front())) ||
                          isspace(static_cast<unsigned char>(value.back())))) ||
      value.size() > 180) {
    throw UsageError("the " + what + " cannot be kept in a data source file: " + value);
  }
}

}  // namespace orvantis::tool
