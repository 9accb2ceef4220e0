// SPDX-License-Identifier: MIT
#include "store/retry.h"

#include <algorithm>
#include <thread>

namespace orvantis {

bool Backoff::Pause() {
  std::uniform_int_distribution<long long> draw(1, cap_.count());
  std::chrono::milliseconds pause(draw(random_));
  cap_ = std::min(cap_ * 2, kLastCap);
  if (pause >= deadline_.Left()) return false;
  std::this_thread::sleep_for(pause);
  return true;
}

}  // namespace orvantis
