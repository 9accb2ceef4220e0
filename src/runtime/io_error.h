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

// The failure with one of the table's numbers (a mapped cause, or our own number).
EInOutError IoError(int error_number);

// The failure of a read, write or close that the system rejected with `saved_errno`:
// always "I/O error N" with the system's number, even where N is in the table
// (Linux's EIO is 5, which is no refused access).
EInOutError SystemIoError(int saved_errno);

// The failure of opening or creating `path`, worked out from the system's errno
// (a missing file, a missing folder on the path, too many open files, refused
// access); any other cause keeps its errno.
EInOutError OpenError(int saved_errno, const std::string& path, bool creating);

// Writes all of `data` to `fd`, retrying interrupted and partial writes and
// waiting where the descriptor is non-blocking and full; a write that the
// system rejects raises SystemIoError.
void WriteAll(int fd, std::string_view data);

// Waits until a non-blocking `fd` can be read or written: a descriptor that a
// parent left non-blocking says "try again", never "failed".
void WaitUntilReady(int fd, bool for_reading);

}  // namespace orvantis
