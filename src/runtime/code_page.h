// SPDX-License-Identifier: MIT
// The program's own text and the text of the system's narrow interfaces. On
// Linux both are the same bytes. On Windows the program's text is UTF-8, so
// that a path holds any name the system has; the console, the ...A functions
// and ODBC's narrow functions take and give the system's ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace orvantis {

// The program's text in the ANSI code page, for the console and the narrow
// interfaces; a character that the code page lacks becomes the code page's
// stand-in ("?").
std::string AnsiCodePageText(std::string_view text);
// Text that a narrow interface gave, as the program's text.
std::string TextFromAnsiCodePage(std::string_view text);
// The text of a settings file, as the program's text. On Windows a file is
// read as UTF-8 when it is valid UTF-8 (a byte-order mark included), else as
// the ANSI code page, as older editors wrote it.
std::string TextFromFile(std::string bytes);

}  // namespace orvantis
