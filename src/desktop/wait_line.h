// SPDX-License-Identifier: MIT
// The line on standard error that says what a run waits for, while standard
// error is a terminal: standard output stays the dialogue's (and, with
// --print, the GUID's alone), and with no terminal nothing extra is written.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvantis {

class WaitLine {
 public:
  // Shows "Waiting for the database server: WHAT" (its first line), or clears
  // the line when `what` is empty.
  void Show(std::string_view what);

 private:
  std::size_t shown_ = 0;  // the length of the line on the screen
};

// The platform's part: whether standard error is a terminal, and writing to
// it without failing.
bool StandardErrorIsTerminal();
void WriteStandardError(std::string_view text);

}  // namespace orvantis
