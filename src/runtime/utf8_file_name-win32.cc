// SPDX-License-Identifier: MIT
#include "runtime/utf8_file_name.h"

namespace orvantis {

// The program's text is UTF-8 on Windows already (see code_page.h).
std::string Utf8FileName(const std::string& name) { return name; }

}  // namespace orvantis
