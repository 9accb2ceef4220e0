// SPDX-License-Identifier: MIT
// A client library writes a few warnings (a ~/.pgpass readable by others) and
// the server's notices that arrive while it connects (every debug message of
// a role that asks for them) straight to standard error, which this program
// never writes to. While one connects, standard error points at the null
// device.
#pragma once

namespace orvantis {

class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;  // standard error as it was, while it points elsewhere
};

}  // namespace orvantis
