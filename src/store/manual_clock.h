// SPDX-License-Identifier: MIT
// A clock for tests of the waits: it stands still until something sleeps on
// it, and then moves on by the pause at once, keeping every pause it was
// asked for.
#pragma once

#include <chrono>
#include <vector>

#include "store/deadline.h"

namespace orvantis {

class ManualClock final : public RunClock {
 public:
  time_point Now() const override { return now_; }
  void Sleep(std::chrono::milliseconds pause) const override {
    now_ += pause;
    pauses_.push_back(pause);
  }

  // Time that passes in a step of the code under test (a slow attempt).
  void Advance(std::chrono::milliseconds time) { now_ += time; }
  const std::vector<std::chrono::milliseconds>& pauses() const { return pauses_; }
  std::chrono::milliseconds Elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - time_point());
  }

 private:
  mutable time_point now_{};
  mutable std::vector<std::chrono::milliseconds> pauses_;
};

}  // namespace orvantis
