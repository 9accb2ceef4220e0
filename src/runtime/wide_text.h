// SPDX-License-Identifier: MIT
// Text for the system's wide-character functions (Windows only). The program's
// own strings hold bytes in the system's ANSI code page, as the ...A functions
// (the save dialog among them) give and take them.
#pragma once

#include <string>
#include <string_view>

namespace orvantis {

std::wstring WideText(std::string_view text);
std::string NarrowText(std::wstring_view text);
// UTF-8, for the libraries that take it rather than the ANSI code page.
std::string Utf8Text(std::wstring_view text);

}  // namespace orvantis
