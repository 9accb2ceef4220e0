// SPDX-License-Identifier: MIT
#include "runtime/io_error.h"

namespace orvantis {

// The message table was written for the system's own codes: a missing file
// (2), a missing path (3), too many open files (4) and refused access (5).
EInOutError SystemIoError(int error) { return IoError(error); }

EInOutError OpenError(int error, const std::string&, bool) { return IoError(error); }

}  // namespace orvantis
