// SPDX-License-Identifier: MIT
#include "runtime/visible_text.h"

#include <gtest/gtest.h>

namespace orvantis {
namespace {

TEST(VisibleTextTest, ControlBytesBecomeEscapesAndNothingElseChanges) {
  const std::pair<std::string, std::string> cases[] = {
      {"Data", "Data"},
      {"", ""},
      {"\x1B]0;owned\a", "\\x1B]0;owned\\x07"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x7F\x1F\t\n\r", "\\x7F\\x1F\\x09\\x0A\\x0D"},
      {"Grüße \\x1B 名前", "Grüße \\x1B 名前"},  // a backslash and UTF-8 stay as they are
      {"\x9B\xFF", "\x9B\xFF"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(VisibleText(text), shown) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace orvantis
