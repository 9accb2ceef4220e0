// SPDX-License-Identifier: MIT
#include "datasource_check.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvantis::test {

namespace {

// Prints the status, the first failing step, then each step, one line each.
constexpr const char* kReader = R"(import json, sys
report = json.load(sys.stdin)
steps = report["steps"]
assert report["data_source"] == "Orvantis"
assert isinstance(report["outcome"], str)
names = [s["step"] for s in steps]
assert len(set(names)) == len(names), names
print(report["status"])
print(next((s["step"] for s in steps if s["state"] == "fails"), ""))
for s in steps:
    assert s["state"] in ("holds", "fails", "unknown")
    assert (s["remedy"] is None) == (s["state"] != "fails")
    print(s["step"] + "=" + s["state"])
)";

}  // namespace

// Two processes run in turn: the tool writes its report, then Python reads that text on standard
// input and prints it as plain lines. Only argv is replaced in the caller's options, so the check
// keeps their environment and before_exec.
CheckOutcome RunCheck(RunOptions options, bool* parsed) {
  options.argv = {BinDir() + "/orvantis-datasource", "check", "Orvantis", "--json"};
  RunResult check = RunProgram(options);
  CheckOutcome outcome;
  outcome.exit_code = check.exit_code;
  outcome.output = check.out + check.err;
  // Fresh options, so that whatever the caller set for the check, such as dropped rights, does not
  // apply to the reader.
  RunOptions reader;
  reader.argv = {"/usr/bin/python3", "-c", kReader};
  reader.in.text = check.out;
  RunResult read = RunProgram(reader);
  *parsed = read.exit_code == 0;
  // Malformed JSON, a missing key and a failed assert all end Python with a non-zero status. The
  // outcome then keeps status -1 and no steps, and its output gains Python's traceback.
  if (!*parsed) {
    outcome.output += read.err;
    return outcome;
  }
  std::istringstream lines(read.out);
  std::string status;
  std::getline(lines, status);
  // The reader prints this line even when no step fails, blank then, so the steps start at the
  // third line in either case.
  std::getline(lines, outcome.failing);
  outcome.status = std::stoi(status);
  for (std::string step; std::getline(lines, step);) outcome.steps += step + "\n";
  return outcome;
}

CheckOutcome ExpectCheck(const RunOptions& options, int status, const std::string& failing) {
  bool parsed = false;
  CheckOutcome check = RunCheck(options, &parsed);
  EXPECT_TRUE(parsed) << check.output;
  // Status and failing step were never filled in here; comparing them would only add misleading
  // failures.
  if (!parsed) return check;
  EXPECT_EQ(check.exit_code, status) << check.output;
  EXPECT_EQ(check.status, status) << check.steps;
  EXPECT_EQ(check.failing, failing) << check.steps;
  return check;
}

void ExpectRun(RunOptions options, RunShows shows) {
  options.argv = {BinDir() + "/orvantis-guid", "--print"};
  RunResult run = RunProgram(options);
  switch (shows) {
    case RunShows::kGuid:
      EXPECT_EQ(run.exit_code, 0) << run.err;
      // The newline belongs to the comparison: without it the null GUID's line would count as
      // different and pass.
      EXPECT_NE(run.out, std::string(kNullText) + "\n");
      break;
    case RunShows::kNull:
      EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
      break;
    case RunShows::kFails:
      EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
      break;
  }
}

}  // namespace orvantis::test
