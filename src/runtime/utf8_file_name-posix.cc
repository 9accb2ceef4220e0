// SPDX-License-Identifier: MIT
#include "runtime/utf8_file_name.h"

namespace orvantis {

// Linux file names are bytes, which SQLite hands to open() unchanged.
std::string Utf8FileName(const std::string& name) { return name; }

}  // namespace orvantis
