// SPDX-License-Identifier: MIT
#include "runtime/code_page.h"

namespace orvantis {

// Linux passes bytes through: names and text are what the user's locale made.
std::string AnsiCodePageText(std::string_view text) { return std::string(text); }

std::string TextFromAnsiCodePage(std::string_view text) { return std::string(text); }

std::string TextFromFile(std::string bytes) { return bytes; }

}  // namespace orvantis
