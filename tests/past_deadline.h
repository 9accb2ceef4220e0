// SPDX-License-Identifier: MIT
#pragma once

namespace orvantis::test {

// How long a run may take past its deadline: its start, its closing, and a
// busy machine. A sanitized build starts slower (every library it loads is
// instrumented) and ends slower (the leak check scans its memory at exit).
constexpr double kPastDeadline = ORVANTIS_SANITIZED ? 6.0 : 2.0;

}  // namespace orvantis::test
