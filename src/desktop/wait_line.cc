// SPDX-License-Identifier: MIT
#include "desktop/wait_line.h"

#include <string>

namespace orvantis {

void WaitLine::Show(std::string_view what) {
  if (what.empty() && shown_ == 0) return;
  if (!StandardErrorIsTerminal()) return;
  // Spaces over the old line, rather than a terminal's escape sequence, so
  // that every console clears it. Appended piece by piece: MinGW-w64's GCC 12
  // warns falsely (-Wrestrict) about a chain of operator+ here.
  std::string text = "\r";
  text.append(shown_, ' ');
  text += '\r';
  shown_ = 0;
  if (!what.empty()) {
    std::string line = "Waiting for the database server: ";
    line += what.substr(0, what.find_first_of("\r\n"));
    text += line;
    shown_ = line.size();
  }
  WriteStandardError(text);
}

}  // namespace orvantis
