// SPDX-License-Identifier: MIT
// The run's deadline in the terms of ODBC's time-outs, which count whole
// seconds and take 0 for no limit at all.
#pragma once

#include <chrono>

#include "store/deadline.h"
#include "store/odbc/odbc_api.h"

namespace orvantis::odbc {

// `left` in whole seconds, rounded up and never 0: a time-out of 0 would
// wait without end.
SQLULEN TimeoutSeconds(std::chrono::milliseconds left);

// What a wait that may have to be cancelled (the commit's, for synchronous
// standbys) leaves of the deadline for the cancel, the server's answer to it
// and the rollback after a failure: a fifth of the deadline, up to 2 s.
std::chrono::milliseconds CancelReserve(const Deadline& deadline);

// How long the first write may wait for another session's lock: what is left
// but the reserve, at least 1 ms (a lock wait of 0 would be no limit on
// PostgreSQL).
std::chrono::milliseconds LockWait(const Deadline& deadline);

}  // namespace orvantis::odbc
