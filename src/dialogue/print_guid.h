// SPDX-License-Identifier: MIT
// `orvantis-guid --print`: the GUID alone on standard output, for scripts that
// enrol a machine or read its identity.
#pragma once

#include "identifier/guid.h"
#include "runtime/console.h"
#include "store/engine.h"

namespace orvantis {

// Exit statuses of a print run. A script must tell a GUID from "not set up":
// the null GUID is printed as the dialogue shows it, but with a status of its
// own; and a failure that waiting might cure (the deadline ended a wait for a
// server or a lock) from one that it will not, so that a boot script knows
// whether to try again. 2 is a command line refused (command_line.h).
inline constexpr int kPrintedGuid = 0;
inline constexpr int kPrintFailed = 1;
inline constexpr int kPrintedNullGuid = 3;
inline constexpr int kPrintWaitEnded = 4;

// Obtains the GUID exactly as the dialogue does (the first run on an empty
// table stores it; prompts go to the terminal) and writes its text and a line
// break on `out`, nothing else. A failure writes the dialogue's failure line
// on `err` and nothing on `out`; the null GUID, a line on `err` that says why.
// Gives the exit status.
int PrintGuid(ConsoleOutput& out, ConsoleOutput& err, const GuidGenerator& generator,
              const EngineServices& services);

}  // namespace orvantis
