// SPDX-License-Identifier: MIT
#include "runtime/io_error.h"
#include "runtime/system_error.h"

namespace orvantis {

// The message table was written for the system's own codes: a missing file
// (2), a missing path (3), too many open files (4) and refused access (5).
// Codes outside it keep the system's words beside the number.
EInOutError SystemIoError(int error) {
  std::string message = IoErrorMessage(error);
  if (message != "I/O error " + std::to_string(error)) return EInOutError(error, message);
  return EInOutError(error, message, SystemErrorWords(error));
}

EInOutError OpenError(int error, const std::string&, bool) { return SystemIoError(error); }

}  // namespace orvantis
