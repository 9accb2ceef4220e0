// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/yes_answer.h"

namespace orvantis {
namespace {

// The system's comparison under the user's locale, with letter case ignored:
// characters that comparisons ignore (a soft hyphen) do not count; blanks and
// other words do. An answer longer than the bound is no without comparing.
TEST(YesAnswerTest, TheSystemsComparisonDecides) {
  const std::string long_yes = "Y" + std::string(kLongestComparedAnswer, '\xad');
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"Y"}, true},     {{"y"}, true},       {{"", "y"}, true},
      {{"\xadY"}, true}, {{"Y\xad"}, true},   {{"Y", "\xad"}, true},
      {{""}, false},     {{}, false},         {{"yes"}, false},
      {{" y"}, false},   {{"y "}, false},     {{"Y", "Y"}, false},
      {{"N"}, false},    {{long_yes}, false}, {{"Y", long_yes.substr(1)}, false},
  };
  for (const auto& [pieces, yes] : cases) {
    YesAnswer answer;
    for (const std::string& piece : pieces) answer.Feed(piece);
    EXPECT_EQ(answer.IsYes(), yes) << ::testing::PrintToString(pieces).substr(0, 40);
  }
}

}  // namespace
}  // namespace orvantis
