// SPDX-License-Identifier: MIT
#include "store/deadline.h"

#include <algorithm>
#include <thread>

namespace orvantis {

namespace {

// Keeps the time of a run and tells the user what it waits for. This clock supplies the real time
// and sleep, and Deadline measures against whichever clock it was given. Waiting speaks up after a
// second and remembers that it did, so that DoneWaiting takes back only what was said.
class Steady final : public RunClock {
 public:
  time_point Now() const override { return std::chrono::steady_clock::now(); }
  void Sleep(std::chrono::milliseconds pause) const override { std::this_thread::sleep_for(pause); }
};

}  // namespace

const RunClock& SteadyClock() {
  static const Steady clock;
  return clock;
}

std::chrono::milliseconds Deadline::Left() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - Now());
  return std::max(left, std::chrono::milliseconds(0));
}

Deadline::Clock::time_point Deadline::Before(std::chrono::milliseconds reserve) const {
  // With 3 s left and a reserve of 5 s the difference lies in the past, so now is given instead.
  return std::max(Now(), at_ - reserve);
}

std::string SecondsText(std::chrono::milliseconds time) {
  long long ms = time.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    // Adding 1000 keeps the leading zeros: 1050 ms leaves 50, "1050" is cut to "050", then trimmed
    // to "05", giving "1.05".
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + (ms == 1000 ? " second" : " seconds");
}

std::string Deadline::LimitText() const { return SecondsText(limit_); }

std::string Deadline::LeftText() const {
  const long long ms = Left().count();
  return std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1) + " s left";
}

void Deadline::Waiting(std::string_view what, Clock::time_point since) const {
  if (prompts_ == nullptr || Now() - since < std::chrono::seconds(1)) return;
  prompts_->ShowWait(waits_on_ + ": " + std::string(what));
  // Repeated calls for the same wait refresh the prompt but add one line to the trace.
  if (!telling_ || what != told_) {
    Trace([&] { return "waiting: " + std::string(what) + " (" + LeftText() + ")"; });
  }
  telling_ = true;
  if (prompts_->Tracing()) told_ = what;
}

void Deadline::DoneWaiting() const {
  if (!telling_) return;
  telling_ = false;
  told_.clear();
  prompts_->ShowWait("");
  Trace([&] { return "the wait is over (" + LeftText() + ")"; });
}

}  // namespace orvantis
