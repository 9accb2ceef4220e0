// SPDX-License-Identifier: MIT
// `orvantis-datasource check` as a script reads it: the JSON report parsed by
// Python's own json module, so that a document that is not valid JSON fails.
#pragma once

#include <string>

#include "sandbox.h"

namespace orvantis::test {

struct CheckOutcome {
  int exit_code = -1;   // of the check
  int status = -1;      // the report's own, which must equal the exit code
  std::string failing;  // the first step that fails; "" where none does
  std::string steps;    // every step as "name=state", one per line
  std::string output;   // the check's standard output and error
};

// Runs `check Orvantis --json` with `options` (the sandbox's run) and parses
// what it wrote; `parsed` is false where the document is no valid report.
CheckOutcome RunCheck(RunOptions options, bool* parsed);

}  // namespace orvantis::test
