// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_time_left.h"

#include <algorithm>

namespace orvantis::odbc {

// 1,001 ms left gives 2 s; zero or negative time left gives 1 s.
SQLULEN TimeoutSeconds(std::chrono::milliseconds left) {
  auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
  return static_cast<SQLULEN>(std::max<decltype(seconds)>(seconds, 1));
}

std::chrono::milliseconds CancelReserve(const Deadline& deadline) {
  // A 4 s limit reserves 800 ms; from 10 s on the cap holds.
  return std::min(deadline.limit() / 5, std::chrono::milliseconds(2000));
}

std::chrono::milliseconds LockWait(const Deadline& deadline) {
  // With 1,500 ms left and 2,000 ms reserved the difference is -500, so the wait becomes 1 ms.
  return std::max(deadline.Left() - CancelReserve(deadline), std::chrono::milliseconds(1));
}

}  // namespace orvantis::odbc
