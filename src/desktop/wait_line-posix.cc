// SPDX-License-Identifier: MIT
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "desktop/wait_line.h"

namespace orvantis {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::size_t StandardErrorColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// The start of the row, then the whole row erased: whatever stood there,
// whatever its width.
std::string ClearedLine(std::size_t) { return "\r\x1b[K"; }

void WriteStandardError(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a line not shown is no failure of the run
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace orvantis
