// SPDX-License-Identifier: MIT
#include "store/retry.h"

#include <algorithm>

namespace orvantis {

bool Backoff::Pause() {
  std::uniform_int_distribution<long long> draw(1, cap_.count());
  std::chrono::milliseconds pause(draw(random_));
  cap_ = std::min(cap_ * 2, kLastCap);
  // A pause that would pass the deadline ends at it, so that a run that waits
  // for a refusal to pass waits its whole time.
  std::chrono::milliseconds left = deadline_.Left();
  if (left.count() == 0) return false;
  deadline_.clock().Sleep(std::min(pause, left));
  return !deadline_.Passed();
}

}  // namespace orvantis
