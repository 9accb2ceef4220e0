// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "desktop/wait_line.h"

namespace orvantis {

ErrorTerminal::ErrorTerminal() {
  if (isatty(STDERR_FILENO) != 1) return;
  int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (copy >= 0) handle_ = copy;
}

ErrorTerminal::~ErrorTerminal() {
  if (IsOpen()) close(static_cast<int>(handle_));
}

std::size_t ErrorTerminal::Columns() const {
  winsize size{};
  if (ioctl(static_cast<int>(handle_), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void ErrorTerminal::Write(std::string_view text) const {
  while (!text.empty()) {
    ssize_t written = write(static_cast<int>(handle_), text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The start of the row, then the whole row erased: whatever stood there,
// whatever its width.
std::string ClearedLine(std::size_t) { return "\r\x1b[K"; }

}  // namespace orvantis
