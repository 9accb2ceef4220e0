// SPDX-License-Identifier: MIT
#include "store/retry.h"

#include <algorithm>

namespace orvantis {

std::string RetryStep(int attempts, const std::string& why, std::chrono::milliseconds pause,
                      const Deadline& deadline) {
  std::string step = "attempt " + std::to_string(attempts) + " failed for now: " + why + "; ";
  if (pause.count() == 0) return step + "the deadline has come, no attempt follows";
  return step + "trying again after a pause of " + std::to_string(pause.count()) + " ms (" +
         deadline.LeftText() + ")";
}

std::chrono::milliseconds Backoff::Draw() {
  std::uniform_int_distribution<long long> draw(1, cap_.count());
  std::chrono::milliseconds pause(draw(random_));
  cap_ = std::min(cap_ * 2, kLastCap);
  // A pause that would pass the deadline ends at it, so that a run that waits
  // for a refusal to pass waits its whole time.
  return std::min(pause, deadline_.Left());
}

bool Backoff::Sleep(std::chrono::milliseconds pause) {
  if (pause.count() == 0) return false;
  deadline_.clock().Sleep(pause);
  return !deadline_.Passed();
}

std::string WaitEndedText(std::string_view waited_for, std::chrono::milliseconds waited,
                          int attempts, std::string_view last_words) {
  // Tenths of a second: a person reads how long, not the milliseconds.
  const std::chrono::milliseconds shown((waited.count() + 50) / 100 * 100);
  return "The deadline ended a wait of " + SecondsText(shown) + " for " + std::string(waited_for) +
         " (" + std::to_string(attempts) + (attempts == 1 ? " attempt" : " attempts") +
         "): " + std::string(last_words);
}

}  // namespace orvantis
