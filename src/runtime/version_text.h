// SPDX-License-Identifier: MIT
// What `--version` prints, as GNU tools print it.
#pragma once

#include <string>
#include <string_view>

#include "installation.h"

namespace orvantis {

// `program` is the first line's name: "orvantis-guid", or "TOOL (orvantis-guid)"
// for another program of the package.
inline std::string VersionText(std::string_view program) {
  return std::string(program) + " " + kVersion +
         "\n"
         "Copyright (C) 2026 The orvantis-guid developers\n"
         "License MIT: <https://opensource.org/license/mit>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace orvantis
