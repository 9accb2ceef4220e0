// SPDX-License-Identifier: MIT
// The dialogue's one failure handler.
#pragma once

#include <exception>

#include "runtime/console.h"

namespace orvantis {

// Writes the failure's message and "." (always added) as one line, then an
// empty line; line breaks inside the message (a driver's text may hold some)
// are the system's. Nothing else of the failure is shown.
void ReportFailure(Console& console, const std::exception& failure);

// The message that the program shows for `failure`: its own text, or "Out of
// memory" for every allocation failure, whose text the C++ run time would
// otherwise give ("std::bad_alloc").
const char* FailureMessage(const std::exception& failure);

}  // namespace orvantis
