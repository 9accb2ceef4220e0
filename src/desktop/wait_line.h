// SPDX-License-Identifier: MIT
// The line on standard error that says what a run waits for, while standard
// error is a terminal: standard output stays the dialogue's (and, with
// --print, the GUID's alone), and with no terminal nothing extra is written.
//
// The line never wraps: a line longer than the terminal would leave its first
// rows behind at every redraw. It is cut to the terminal's width, asked at
// each draw (the window may change while the run waits), redrawn in place
// and cleared whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvantis {

// Standard error as it was when the object was made, while that is a
// terminal: a library may point standard error elsewhere while the run waits
// (libpq's warnings are kept off it while it connects), and the line must
// still reach the screen.
class ErrorTerminal {
 public:
  ErrorTerminal();
  ~ErrorTerminal();
  ErrorTerminal(const ErrorTerminal&) = delete;
  ErrorTerminal& operator=(const ErrorTerminal&) = delete;

  bool IsOpen() const { return handle_ != kNone; }
  // The window's width, asked now; 0 when it does not say.
  std::size_t Columns() const;
  // Writes `text`; a line not shown is no failure of the run.
  void Write(std::string_view text) const;

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // the platform's descriptor or handle
};

class WaitLine {
 public:
  // Shows "Waiting for WHAT" (its first line; WHAT names the server or the
  // file first), or clears the line when `what` is empty.
  void Show(std::string_view what);

 private:
  ErrorTerminal terminal_;
  std::size_t shown_ = 0;  // the columns that the line takes on the screen
};

// The longest start of `text` (UTF-8; any other byte counts as one column)
// that takes at most `columns` columns on a terminal, with the number that it
// takes in `used`. A wide character (CJK, most emoji) takes two; a combining
// mark none.
std::string_view CutToColumns(std::string_view text, std::size_t columns, std::size_t* used);

// What takes a line of `shown` columns back and leaves the cursor at its
// start: the platform's part.
std::string ClearedLine(std::size_t shown);

}  // namespace orvantis
