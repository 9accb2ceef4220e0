// SPDX-License-Identifier: MIT
// The system's own text for an error code, for messages that name the cause.
#pragma once

#include <string>

namespace orvantis {

// errno's text on POSIX; on Windows the text of a GetLastError() code with
// the code behind it.
std::string SystemErrorText(int error);

// The system's own words for the code alone, without the code ("" on Windows
// where the system has none).
std::string SystemErrorWords(int error);

}  // namespace orvantis
