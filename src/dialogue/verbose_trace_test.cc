// SPDX-License-Identifier: MIT
#include "dialogue/verbose_trace.h"

#include <gtest/gtest.h>

namespace orvantis {
namespace {

using std::chrono::milliseconds;

TEST(TraceLineTest, OneLineAStepWithTheSecondsSinceTheStart) {
  const struct {
    milliseconds since;
    std::string step;
    std::string line;
  } cases[] = {
      {milliseconds(0), "module loaded", "orvantis-guid: 0.000 s: module loaded\n"},
      {milliseconds(12), "a", "orvantis-guid: 0.012 s: a\n"},
      {milliseconds(61'005), "a", "orvantis-guid: 61.005 s: a\n"},
      // A server's message over lines, its hint indented, stays one line.
      {milliseconds(1), "failed: Connection refused\n\tIs the server running?\n",
       "orvantis-guid: 0.001 s: failed: Connection refused / Is the server running?\n"},
      {milliseconds(1), "first\r\nsecond\r\n", "orvantis-guid: 0.001 s: first / second\n"},
      // A name from a file cannot move the cursor or clear the screen.
      {milliseconds(1), "table 'a\x1b[2Jb'", "orvantis-guid: 0.001 s: table 'a\\x1B[2Jb'\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TraceLine(c.since, c.step), c.line) << c.step;
  }
}

}  // namespace
}  // namespace orvantis
