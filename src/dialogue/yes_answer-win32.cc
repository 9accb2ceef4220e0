// SPDX-License-Identifier: MIT
#include <windows.h>

#include "dialogue/yes_answer.h"

namespace orvantis {

// The system's comparison decides, as it does for its users' text: it also
// calls "Y" with an ignorable character beside it (a soft hyphen) equal.
bool YesAnswer::IsYes() const {
  if (length_ > kLongestComparedAnswer) return false;
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, kept_.data(),
                        static_cast<int>(kept_.size()), "Y", 1) == CSTR_EQUAL;
}

}  // namespace orvantis
