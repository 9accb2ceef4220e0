// SPDX-License-Identifier: MIT
// The yes test of the yes/no question, fed an answer's bytes piece by piece.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvantis {

// The longest answer that is compared at all: a longer one is no without a
// comparison, so that memory stays bounded whatever the answer's length.
inline constexpr std::size_t kLongestComparedAnswer = 4096;

// Tells whether the whole answer is "Y" with letter case ignored, as the
// system compares text (POSIX: exactly "Y" or "y"; Windows: CompareStringA
// under the user's locale). Blanks are not trimmed and no other word counts.
class YesAnswer {
 public:
  void Feed(std::string_view piece) {
    length_ += piece.size();
    if (length_ <= kLongestComparedAnswer) {
      kept_.append(piece);
    } else {
      kept_.clear();
    }
  }
  bool IsYes() const;

 private:
  std::size_t length_ = 0;
  std::string kept_;  // the answer, while it is short enough to be compared
};

}  // namespace orvantis
