// SPDX-License-Identifier: MIT
// The run's deadline in the terms of ODBC's time-outs, which count whole
// seconds and take 0 for no limit at all (the deadline's own arithmetic is
// store/server/run_deadline.h).
#pragma once

#include <chrono>

#include "store/deadline.h"
#include "store/odbc/odbc_api.h"

namespace orvantis::odbc {

// `left` in whole seconds, rounded up and never 0: a time-out of 0 would
// wait without end.
SQLULEN TimeoutSeconds(std::chrono::milliseconds left);

}  // namespace orvantis::odbc
