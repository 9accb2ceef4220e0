// SPDX-License-Identifier: MIT
// Names that come from files (field names, file and folder names) shown on a
// terminal: a control byte in one could change the window's title, clear the
// screen or hide what follows.
#pragma once

#include <string>
#include <string_view>

namespace orvantis {

// `text` with each control byte (0x00 to 0x1F and 0x7F) written as a visible
// escape such as "\x1B"; every other byte stays as it is, so an ordinary name
// reads as before and names in any encoding keep their characters.
std::string VisibleText(std::string_view text);

// The same between single quotes, as messages quote a name: 'Data'.
std::string VisibleQuoted(std::string_view name);

}  // namespace orvantis
