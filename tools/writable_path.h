// SPDX-License-Identifier: MIT
// Whether this user may write a file or in a folder, asked of the system
// without writing anything (writable_path-posix.cc, writable_path-win32.cc).
#pragma once

#include <string>

namespace orvantis::tool {

// Why the file or folder at `path` cannot be written by this process; empty
// where it can.
std::string WhyNotWritable(const std::string& path);

}  // namespace orvantis::tool
