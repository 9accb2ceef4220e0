// SPDX-License-Identifier: MIT
#include "runtime/line_breaks.h"

#include "runtime/console.h"

namespace orvantis {

std::string WithSystemLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // `i == 0` comes first because a leading LF has no character before it; the LF of a CR LF is
    // copied unchanged.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      result.append(kLineBreak);
    } else {
      result += text[i];
    }
  }
  return result;
}

}  // namespace orvantis
