// SPDX-License-Identifier: MIT
#include "store/odbc/retry_pause.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace orvantis::odbc {

namespace {

constexpr long kMaxPauseMs = 500;

}  // namespace

void PauseBeforeRetry(int attempt) {
  // Limiting the shift to 6 keeps it from overflowing at high attempts: the largest value, 640, is
  // already above kMaxPauseMs.
  long cap = std::min(kMaxPauseMs, 10L << std::min(attempt, 6));
  std::random_device random;
  // The remainder is 0 to cap - 1, so the pause is 1 to cap.
  long ms = 1 + static_cast<long>(random() % static_cast<unsigned long>(cap));
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace orvantis::odbc
