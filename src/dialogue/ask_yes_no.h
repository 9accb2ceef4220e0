// The yes/no question of the dialogue.
#pragma once

#include <string_view>

#include "runtime/console.h"

namespace orvantis {

// Tells, from an answer's bytes fed piece by piece, whether the whole answer is
// "Y" or "y". Blanks are not trimmed and no other word counts.
class YesAnswer {
 public:
  void Feed(std::string_view piece) {
    if (length_ == 0 && !piece.empty()) first_ = piece[0];
    length_ += piece.size();
  }
  bool IsYes() const { return length_ == 1 && (first_ == 'Y' || first_ == 'y'); }

 private:
  std::size_t length_ = 0;
  char first_ = '\0';
};

// Writes `prompt` (flushed, no line break), reads one answer line, writes an
// empty line whatever the answer, and gives yes for "Y" or "y".
bool AskYesNo(Console& console, std::string_view prompt);

}  // namespace orvantis
