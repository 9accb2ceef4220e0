// SPDX-License-Identifier: MIT
#include "desktop/wait_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace orvantis {
namespace {

struct CutCase {
  const char* name;
  std::string text;
  std::size_t columns;
  std::string kept;
  std::size_t used;
};

class CutToColumnsTest : public ::testing::TestWithParam<CutCase> {};

// What a terminal shows in the columns given: never a character cut in
// half, never a wide one in the last free column.
TEST_P(CutToColumnsTest, KeepsWhatFits) {
  const CutCase& c = GetParam();
  std::size_t used = 99;
  EXPECT_EQ(std::string(CutToColumns(c.text, c.columns, &used)), c.kept);
  EXPECT_EQ(used, c.used);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CutToColumnsTest,
    ::testing::Values(
        CutCase{"shorter", "abc", 5, "abc", 3}, CutCase{"exact", "abcde", 5, "abcde", 5},
        CutCase{"longer", "abcdefg", 5, "abcde", 5},
        // "für" in German: ü is two bytes, one column.
        CutCase{"two-byte letters", "f\xC3\xBCr Verbindungen", 3, "f\xC3\xBCr", 3},
        CutCase{"a letter not cut in half", "\xC3\xBC\xC3\xBC\xC3\xBC", 2, "\xC3\xBC\xC3\xBC", 2},
        // 接続 (connection): two wide characters, four columns.
        CutCase{"wide characters", "\xE6\x8E\xA5\xE7\xB6\x9A", 3, "\xE6\x8E\xA5", 2},
        CutCase{"a combining mark takes no column", "e\xCC\x81x", 1, "e\xCC\x81", 1},
        CutCase{"bytes of no UTF-8 sequence count one each", "\xFC\xFC\xFC", 2, "\xFC\xFC", 2},
        CutCase{"a sequence cut at the end", "ab\xE6\x8E", 4, "ab\xE6\x8E", 4},
        CutCase{"no room", "abc", 0, "", 0}),
    [](const ::testing::TestParamInfo<CutCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace orvantis
