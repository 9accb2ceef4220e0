// SPDX-License-Identifier: MIT
// Text of other programs (a driver's or a server's message) on the console:
// its own line breaks are written as the system's, as every line of ours is.
#pragma once

#include <string>
#include <string_view>

namespace orvantis {

// `text` with each LF that no CR leads written as the system's line break (CR
// LF on Windows; on POSIX systems the text stays as it is). A CR LF already
// there, and a CR alone, stay as they are.
std::string WithSystemLineBreaks(std::string_view text);

}  // namespace orvantis
