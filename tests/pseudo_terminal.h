// SPDX-License-Identifier: MIT
// A pseudo-terminal that a run of a program has as its controlling terminal,
// while its standard streams stay pipes or files: what a user at a terminal
// sees of its dialogs and prompts, and the keys they type.
//
//   PseudoTerminal tty;
//   RunOptions options = ...;
//   tty.Attach(&options);
//   Child child(options);
//   ASSERT_TRUE(tty.WaitFor("Password: ")) << tty.Output();
//   tty.Send("secret\r");
//   RunResult result = child.Wait();
#pragma once

#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace orvantis::test {

class PseudoTerminal {
 public:
  PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  // Closes both sides; keep it alive until the run has been waited for, so that
  // the program never sees its terminal hung up.
  ~PseudoTerminal();

  // Makes this terminal the controlling terminal of runs of `options`.
  void Attach(RunOptions* options) const { options->controlling_terminal = slave_; }

  // The terminal's settings as a program on it sees them.
  termios Settings() const;
  // The window's size as a program on it asks for it.
  void SetWindowSize(unsigned short rows, unsigned short columns) const;

  // Waits until `text` appears in what the program wrote on the terminal after
  // the previous match; false after `timeout_ms`. The match is consumed.
  bool WaitFor(std::string_view text, int timeout_ms = 10000);
  // True when `text` appears within `timeout_ms`, without consuming anything.
  bool Shows(std::string_view text, int timeout_ms = 0);
  // Types `keys` as a user would ("\r" for Enter, "\x1b" for Escape).
  void Send(std::string_view keys);
  // Everything written on the terminal so far.
  const std::string& Output();

  int slave() const { return slave_; }

 private:
  bool ReadFor(int timeout_ms);  // false when nothing arrived in time

  int master_ = -1;
  int slave_ = -1;
  std::string output_;
  std::size_t consumed_ = 0;
};

// True when the two settings are the same in every field a program can change.
bool SameSettings(const termios& a, const termios& b);

// The rows of a screen `columns` wide after `output` has been written on it,
// as a terminal shows them: a carriage return, a line feed, erasing in the
// line (CSI K), and a line that runs past the last column goes on to the next
// row. Other control sequences are dropped.
std::vector<std::string> ScreenRows(std::string_view output, std::size_t columns);

}  // namespace orvantis::test
