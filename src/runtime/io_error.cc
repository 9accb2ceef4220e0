// SPDX-License-Identifier: MIT
#include "runtime/io_error.h"

namespace orvantis {

std::string IoErrorMessage(int error_number) {
  switch (error_number) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    // A number outside the table stays readable in the text: 28 gives "I/O error 28".
    default:
      return "I/O error " + std::to_string(error_number);
  }
}

std::string MessageWithSystemWords(const Exception& failure) {
  const auto* io_failure = dynamic_cast<const EInOutError*>(&failure);
  if (io_failure == nullptr || io_failure->SystemWords().empty()) return failure.Message();
  return failure.Message() + " (" + io_failure->SystemWords() + ")";
}

// The message always follows the table here, so a POSIX errno goes through SystemIoError instead,
// or EIO (5) would read as refused access.
EInOutError IoError(int error_number) {
  return EInOutError(error_number, IoErrorMessage(error_number));
}

}  // namespace orvantis
