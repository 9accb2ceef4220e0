// SPDX-License-Identifier: MIT
#include <windows.h>

#include "desktop/wait_line.h"

namespace orvantis {

// The console's own handle, which the process does not close.
ErrorTerminal::ErrorTerminal() {
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) != 0) handle_ = reinterpret_cast<std::intptr_t>(handle);
}

ErrorTerminal::~ErrorTerminal() = default;

std::size_t ErrorTerminal::Columns() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(handle_), &info)) return 0;
  return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

void ErrorTerminal::Write(std::string_view text) const {
  DWORD written = 0;
  WriteFile(reinterpret_cast<HANDLE>(handle_), text.data(), static_cast<DWORD>(text.size()),
            &written, nullptr);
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

}  // namespace orvantis
