// SPDX-License-Identifier: MIT
#include <windows.h>

#include "desktop/wait_line.h"

namespace orvantis {

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void WriteStandardError(std::string_view text) {
  DWORD written = 0;
  // A line not shown is no failure of the run.
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

}  // namespace orvantis
