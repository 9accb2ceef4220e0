// SPDX-License-Identifier: MIT
#include "dialogue/yes_answer.h"

namespace orvantis {

bool YesAnswer::IsYes() const { return length_ == 1 && (kept_ == "Y" || kept_ == "y"); }

}  // namespace orvantis
