// SPDX-License-Identifier: MIT
// The wait before a write that lost to another program's is run again: random,
// so that runs that collided do not collide again in step, and longer after
// each attempt up to a cap.
#pragma once

namespace orvantis::odbc {

void PauseBeforeRetry(int attempt);

}  // namespace orvantis::odbc
