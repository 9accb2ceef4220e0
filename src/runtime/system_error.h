// SPDX-License-Identifier: MIT
// The system's own text for an error code, for messages that name the cause.
#pragma once

#include <string>

namespace orvantis {

// errno's text on POSIX; on Windows the text of a GetLastError() code with
// the code behind it.
std::string SystemErrorText(int error);

}  // namespace orvantis
