// SPDX-License-Identifier: MIT
#include <windows.h>

#include "desktop/wait_line.h"

namespace orvantis {

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::size_t StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

// Spaces over the old line rather than an escape sequence, which a console
// without virtual-terminal processing would print. Appended piece by piece:
// MinGW-w64's GCC 12 warns falsely (-Wrestrict) about a chain of operator+.
std::string ClearedLine(std::size_t shown) {
  std::string text = "\r";
  text.append(shown, ' ');
  text += '\r';
  return text;
}

void WriteStandardError(std::string_view text) {
  DWORD written = 0;
  // A line not shown is no failure of the run.
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

}  // namespace orvantis
