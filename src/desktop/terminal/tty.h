// SPDX-License-Identifier: MIT
// The controlling terminal while a dialog or a prompt is shown.
#pragma once

#include <termios.h>

#include <string_view>

namespace orvantis::terminal {

// Opens /dev/tty when this process is in the terminal's foreground process
// group, saves its settings and installs signal handlers that restore them.
// Everything is undone in reverse on destruction: settings restored first,
// handlers removed, the terminal closed.
class ControllingTerminal {
 public:
  ControllingTerminal();
  ControllingTerminal(const ControllingTerminal&) = delete;
  ControllingTerminal& operator=(const ControllingTerminal&) = delete;
  ~ControllingTerminal();

  // False without a terminal (none, or this run is in the background): then
  // nothing else may be called.
  bool Usable() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Canonical mode, echo, signal keys and the extended keys off; the keys
  // typed so far stay queued. Called before anything is drawn.
  void KeysUnechoed();
  // The same, and what was typed ahead is dropped: for reading a secret.
  void KeysUnechoedDroppingTypeAhead();
  // The settings that the terminal had when it was opened.
  void Restore();

  // Writes all of `text` to the terminal. False when the terminal is gone.
  bool Write(std::string_view text);
  // Reads one byte. kInterrupted: a signal came first (see TakeContinued).
  enum class Read { kByte, kInterrupted, kGone };
  Read ReadByte(unsigned char* byte);
  // True when another byte arrives within `milliseconds`.
  bool ByteFollows(int milliseconds);
  // Set when the program was stopped and continued since the last call: what
  // is on the terminal must be drawn again.
  bool TakeContinued();

 private:
  int fd_ = -1;
  termios saved_{};
};

}  // namespace orvantis::terminal
