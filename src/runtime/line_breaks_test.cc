// SPDX-License-Identifier: MIT
#include "runtime/line_breaks.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/console.h"

namespace orvantis {
namespace {

TEST(WithSystemLineBreaksTest, WritesALineFeedAsTheSystemsLineBreak) {
  // Expected texts are built from the system's own break, so the same rows hold whether it is LF
  // or CR LF.
  const std::string br(kLineBreak);
  struct Case {
    const char* text;
    std::string written;
  };
  // In the last row the second LF follows an LF, not a CR, so it alone is converted.
  const Case cases[] = {
      {"", ""},
      {"one line", "one line"},
      {"ERROR: x\nDETAIL: y", "ERROR: x" + br + "DETAIL: y"},
      {"\nlead\n\ntrail\n", br + "lead" + br + br + "trail" + br},
      {"already\r\nWindows", "already\r\nWindows"},  // never CR CR LF
      {"a lone\rCR", "a lone\rCR"},
      {"\r\n\n", "\r\n" + br},
  };
  for (const Case& c : cases) EXPECT_EQ(WithSystemLineBreaks(c.text), c.written) << c.text;
}

}  // namespace
}  // namespace orvantis
