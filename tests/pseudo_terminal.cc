// SPDX-License-Identifier: MIT
#include "pseudo_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace orvantis::test {

PseudoTerminal::PseudoTerminal() {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error(std::string("openpty: ") + strerror(errno));
  }
  // Neither side leaks into the programs started; the run gets its terminal by
  // TIOCSCTTY and opens it as /dev/tty.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Reads and writes on the master return at once with EAGAIN instead of blocking. ReadFor and
  // Send do their waiting in poll, where it has a time limit.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
  close(master_);
  close(slave_);
}

termios PseudoTerminal::Settings() const {
  termios settings{};
  tcgetattr(slave_, &settings);
  return settings;
}

// Takes one chunk of at most 4096 bytes, so callers loop to get everything. A timeout of 0 only
// picks up what is already there; an error or an interrupted poll also counts as nothing read.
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

bool PseudoTerminal::Shows(std::string_view text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Draining before the search lets text that has already arrived match even with a timeout of
    // 0.
    while (ReadFor(0)) {
    }
    // The search covers all output since the last match, not just the newest chunk, so text split
    // over two reads is still found.
    if (output_.find(text, consumed_) != std::string::npos) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    ReadFor(static_cast<int>(left.count()));
  }
}

bool PseudoTerminal::WaitFor(std::string_view text, int timeout_ms) {
  if (!Shows(text, timeout_ms)) return false;
  // A 10-character prompt found at offset 30 moves consumed_ to 40, so the next wait needs a new
  // occurrence.
  consumed_ = output_.find(text, consumed_) + text.size();
  return true;
}

void PseudoTerminal::Send(std::string_view keys) {
  while (!keys.empty()) {
    ssize_t n = write(master_, keys.data(), keys.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd wanted = {master_, POLLOUT, 0};
      poll(&wanted, 1, 100);
      continue;
    }
    if (n <= 0) throw std::runtime_error(std::string("pty write: ") + strerror(errno));
    // A write may take only part of the keys; the rest goes out in the next round.
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

const std::string& PseudoTerminal::Output() {
  while (ReadFor(0)) {
  }
  return output_;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace orvantis::test
