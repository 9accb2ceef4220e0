// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_time_left.h"

#include <algorithm>

namespace orvantis::odbc {

// A deadline already past still gives 1: -500 ms rounds up to 0 and is then raised, while 1001 ms
// gives 2.
SQLULEN TimeoutSeconds(std::chrono::milliseconds left) {
  auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
  return static_cast<SQLULEN>(std::max<decltype(seconds)>(seconds, 1));
}

}  // namespace orvantis::odbc
