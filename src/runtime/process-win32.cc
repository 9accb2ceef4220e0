// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "runtime/code_page.h"
#include "runtime/console.h"
#include "runtime/line_breaks.h"
#include "runtime/process.h"

namespace orvantis {

// The system shows no message box of its own for a failed disk or a missing
// library, and libraries are never looked for in the current directory: the
// program loads its modules by full path from its own folder.
void PrepareProcess() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  SetDllDirectoryW(L"");
}

void ReportEscapedFailure(std::string_view kind, std::string_view message) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  std::string text;
  text.append(kind).append(": ").append(WithSystemLineBreaks(message)).append(kLineBreak);
  // Shown by the console, in the system's code page.
  const std::string report = AnsiCodePageText(text);
  const char* data = report.data();
  DWORD left = static_cast<DWORD>(report.size());
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(out, data, left, &written, nullptr) || written == 0) return;
    data += written;
    left -= written;
  }
}

}  // namespace orvantis
