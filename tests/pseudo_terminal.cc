// SPDX-License-Identifier: MIT
#include "pseudo_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace orvantis::test {

// The object keeps the slave open too, not just the master. On Linux, reading a master whose slave
// is closed everywhere fails with EIO; this way output can still be read after the program has
// ended.
PseudoTerminal::PseudoTerminal() {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error(std::string("openpty: ") + strerror(errno));
  }
  // Neither side leaks into the programs started; the run gets its terminal by
  // TIOCSCTTY and opens it as /dev/tty.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // A write that finds the terminal's queue full then returns EAGAIN, which Send handles, and does
  // not block.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// Both ends share one window size, so a program on the slave sees what is set here on the master.
void PseudoTerminal::SetWindowSize(unsigned short rows, unsigned short columns) const {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = columns;
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) {
    throw std::runtime_error(std::string("TIOCSWINSZ: ") + strerror(errno));
  }
}

PseudoTerminal::~PseudoTerminal() {
  close(master_);
  close(slave_);
}

// If tcgetattr fails, the result stays all zeros.
termios PseudoTerminal::Settings() const {
  termios settings{};
  tcgetattr(slave_, &settings);
  return settings;
}

// Appends at most one chunk to output_ and returns true only if bytes came; a timeout and an error
// both give false. With a timeout of 0 it takes just what is already waiting.
bool PseudoTerminal::ReadFor(int timeout_ms) {
  pollfd wanted = {master_, POLLIN, 0};
  int ready = poll(&wanted, 1, timeout_ms);
  if (ready <= 0) return false;
  char buffer[4096];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// Searches from consumed_ without moving it. Everything waiting is drained and searched before the
// clock is checked, so a timeout of 0 still finds text that has arrived. Text that comes in pieces
// is found because the search covers the gathered output.
bool PseudoTerminal::Shows(std::string_view text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    while (ReadFor(0)) {
    }
    if (output_.find(text, consumed_) != std::string::npos) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    ReadFor(static_cast<int>(left.count()));
  }
}

bool PseudoTerminal::WaitFor(std::string_view text, int timeout_ms) {
  if (!Shows(text, timeout_ms)) return false;
  // Moves past the match, so that the next wait needs a new occurrence. "Password: " found at 40
  // puts consumed_ at 50.
  consumed_ = output_.find(text, consumed_) + text.size();
  return true;
}

void PseudoTerminal::Send(std::string_view keys) {
  while (!keys.empty()) {
    ssize_t n = write(master_, keys.data(), keys.size());
    // Interrupted or full: waits up to 100 ms for room, then tries the same keys again. A partial
    // write drops only the part that was sent.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd wanted = {master_, POLLOUT, 0};
      poll(&wanted, 1, 100);
      continue;
    }
    if (n <= 0) throw std::runtime_error(std::string("pty write: ") + strerror(errno));
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Returns everything since the start, including what WaitFor has passed. The reference is to the
// member, so later reads extend the text a caller holds.
const std::string& PseudoTerminal::Output() {
  while (ReadFor(0)) {
  }
  return output_;
}

// Compared field by field, since padding bytes could make a memcmp of whole structures differ.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

namespace {

// A screen of rows that grows downwards; the cursor's row and column.
struct Screen {
  std::vector<std::string> rows{std::string()};
  std::size_t row = 0, column = 0;
  std::size_t width;

  std::string& Row() { return rows[row]; }
  // A line feed also returns to column 0 here.
  void NextRow() {
    if (++row == rows.size()) rows.emplace_back();
    column = 0;
  }
  void Put(char c) {
    // With a width of 80, the 80th character leaves column at 80 on the same row. A carriage
    // return then goes back to that row's start; only an 81st character opens a new one.
    if (column == width) NextRow();  // the pending wrap of a full row
    if (Row().size() <= column) Row().resize(column + 1, ' ');
    Row()[column++] = c;
  }
  // The cursor stays where it is. For "abcdef" with column 2, mode 0 leaves "ab", mode 1 blanks
  // "abc" and keeps "def", and mode 2 empties the row.
  void Erase(int mode) {
    if (mode == 0 && Row().size() > column) Row().resize(column);
    if (mode == 1)
      Row().replace(0, std::min(column + 1, Row().size()),
                    std::string(std::min(column + 1, Row().size()), ' '));
    if (mode == 2) Row().clear();
  }
};

}  // namespace

// Replays the output as a terminal would show it, so text that was overwritten or erased is absent
// from the rows. Control characters other than those handled here are dropped.
std::vector<std::string> ScreenRows(std::string_view output, std::size_t columns) {
  Screen screen;
  screen.width = columns;
  for (std::size_t i = 0; i < output.size(); ++i) {
    const char c = output[i];
    if (c == '\r') {
      screen.column = 0;
    } else if (c == '\n') {
      screen.NextRow();
    } else if (c == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
      // Finds the sequence's final byte. Only K, erase in line, has an effect; other sequences are
      // skipped whole.
      std::size_t end = i + 2;
      while (end < output.size() && !(output[end] >= 0x40 && output[end] <= 0x7E)) ++end;
      if (end < output.size() && output[end] == 'K') {
        std::string_view parameter = output.substr(i + 2, end - i - 2);
        screen.Erase(parameter.empty() ? 0 : parameter[0] - '0');
      }
      // The loop's own increment then steps past the final byte; an unfinished sequence ends the
      // loop.
      i = end;
    } else if (static_cast<unsigned char>(c) >= 0x20 &&
               (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      screen.Put(c);  // a UTF-8 continuation byte takes no column of its own
    }
  }
  return screen.rows;
}

}  // namespace orvantis::test
