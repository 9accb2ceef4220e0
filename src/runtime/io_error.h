// SPDX-License-Identifier: MIT
// Error numbers and messages of failed console and file steps.
#pragma once

#include <string>
#include <string_view>

#include "runtime/exception.h"

namespace orvantis {

// Our own number for a standard stream that is not open.
inline constexpr int kStreamNotOpen = 103;

// The message for an error number: the fixed table, else "I/O error N".
std::string IoErrorMessage(int error_number);

// The failure's message; for an I/O failure whose number is the system's, with
// the system's words beside it ("I/O error 28 (No space left on device)"):
// for the lines that the programs write outside the dialogue, whose own line
// keeps the bare message.
std::string MessageWithSystemWords(const Exception& failure);

// The failure with one of the table's numbers (a mapped cause, or our own number).
EInOutError IoError(int error_number);

// The failure of a read, write or close that the system rejected with `error`
// (errno on POSIX, GetLastError() on Windows). On POSIX always "I/O error N"
// with the system's number, even where N is in the table (Linux's EIO is 5,
// which is no refused access); on Windows the table was written for the
// system's own codes, so 2 to 5 give their messages.
EInOutError SystemIoError(int error);

// The failure of opening or creating `path`. On POSIX it is worked out from
// errno (a missing file, a missing folder on the path, too many open files,
// refused access; any other cause keeps its errno); on Windows the system's
// code is the number.
EInOutError OpenError(int error, const std::string& path, bool creating);

}  // namespace orvantis
