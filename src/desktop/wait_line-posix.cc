// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>

#include "desktop/wait_line.h"

namespace orvantis {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void WriteStandardError(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a line not shown is no failure of the run
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace orvantis
