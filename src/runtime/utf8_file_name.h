// SPDX-License-Identifier: MIT
// A file name in the form that SQLite's open takes: UTF-8 on every system.
// The program's own file names are its text: bytes as they are on Linux,
// UTF-8 on Windows, so that both reach SQLite unchanged.
#pragma once

#include <string>

namespace orvantis {

std::string Utf8FileName(const std::string& name);

}  // namespace orvantis
