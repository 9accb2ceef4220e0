// SPDX-License-Identifier: MIT
#include "store/deadline.h"

#include <algorithm>

namespace orvantis {

// Measures what is left of a run's time bound, words that bound for messages, and shows waits of a
// second or more until they are cleared.
std::chrono::milliseconds Deadline::Left() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

Deadline::Clock::time_point Deadline::Before(std::chrono::milliseconds reserve) const {
  return std::max(Clock::now(), at_ - reserve);
}

std::string Deadline::LimitText() const {
  long long ms = limit_.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    // The added 1000 keeps leading zeros: 1050 ms gives "1050", then "050", then "05", so "1.05
    // seconds".
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + (ms == 1000 ? " second" : " seconds");
}

void Deadline::Waiting(std::string_view what, Clock::time_point since) const {
  if (prompts_ == nullptr || Clock::now() - since < std::chrono::seconds(1)) return;
  prompts_->ShowWait(what);
  telling_ = true;
}

void Deadline::DoneWaiting() const {
  // A wait too short to be shown has nothing to clear, and a second call does nothing.
  if (!telling_) return;
  telling_ = false;
  prompts_->ShowWait("");
}

}  // namespace orvantis
