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

// Runs the check and expects a valid report whose status, and exit code, is
// `status` and whose first failing step is `failing`; returns what it read.
CheckOutcome ExpectCheck(const RunOptions& options, int status, const std::string& failing);

// What a run with --print does after the check.
enum class RunShows { kGuid, kNull, kFails };

// Runs `orvantis-guid --print` with `options` and expects what `shows` says:
// status 0 and a GUID other than the null one, status 3, or status 1.
void ExpectRun(RunOptions options, RunShows shows);

}  // namespace orvantis::test
