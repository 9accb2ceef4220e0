// SPDX-License-Identifier: MIT
// A file name in the form that SQLite's open takes: UTF-8 on every system.
// The program's own file names are the system's narrow text: bytes as they
// are on Linux, the ANSI code page on Windows (as the ...A functions and the
// save dialog give them), where a name beyond ASCII must be converted.
#pragma once

#include <string>

namespace orvantis {

std::string Utf8FileName(const std::string& name);

}  // namespace orvantis
