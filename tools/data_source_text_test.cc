// SPDX-License-Identifier: MIT
#include "tools/data_source_text.h"

#include <gtest/gtest.h>

#include "runtime/console.h"

namespace orvantis::tool {
namespace {

// The new lines end as the file's lines do; a new file's as the system's.
TEST(DataSourceTextTest, AddsASectionAfterABlankLine) {
  // The first two cases hold no '\n' to copy, so their expected text is built from the system's
  // line break; the others spell out their own and must give the same result on every system.
  const std::string system(kLineBreak);
  const struct {
    std::string before, after;
  } cases[] = {
      {"", "[New]" + system + "type = STANDARD" + system},
      {"[A]", "[A]" + system + system + "[New]" + system + "type = STANDARD" + system},
      {"[A]\ntype = X", "[A]\ntype = X\n\n[New]\ntype = STANDARD\n"},
      {"[A]\ntype = X\n", "[A]\ntype = X\n\n[New]\ntype = STANDARD\n"},
      {"[A]\ntype = X\n\n", "[A]\ntype = X\n\n[New]\ntype = STANDARD\n"},
      {"[A]\r\ntype = X", "[A]\r\ntype = X\r\n\r\n[New]\r\ntype = STANDARD\r\n"},
      {"[A]\r\ntype = X\r\n\r\n", "[A]\r\ntype = X\r\n\r\n[New]\r\ntype = STANDARD\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithSection(c.before, "New", {"type = STANDARD"}), c.after) << c.before;
  }
}

TEST(DataSourceTextTest, RemovesOneSectionAndKeepsTheRestByteForByte) {
  // The header to remove is indented, in lower case and followed by a comment, yet must be found
  // as "Orvantis".
  const std::string text =
      "; my sources\r\n[A]\r\ntype = X\r\n\r\n  [orvantis] ; old\r\npath = p\r\n; note\r\n[B]\r\n"
      "type = Y";
  std::optional<std::string> without = WithoutSection(text, "Orvantis");
  // Stops the test here when nothing came back, since the next line dereferences the result.
  ASSERT_TRUE(without);
  // "; note" is gone because it stood before [B], and the last line still has no line end.
  EXPECT_EQ(*without, "; my sources\r\n[A]\r\ntype = X\r\n\r\n[B]\r\ntype = Y");
  EXPECT_FALSE(WithoutSection(text, "Missing"));
  EXPECT_FALSE(WithoutSection("", "A"));
}

// One line changes; comments, blank lines, a byte-order mark, other sections
// and line ends stay as they were.
TEST(DataSourceTextTest, ChangesOneSettingInPlace) {
  // The byte-order mark stands before the first header, "Type" differs in case from the key asked
  // for, and the last line has no end, so that adding "m" must first complete "k = 1".
  const std::string text = "\xEF\xBB\xBF[A] ; first\r\nType = X\r\n; note\r\n\r\n[B]\r\nk = 1";
  const struct {
    std::string section, key;
    std::optional<std::string> value;
    std::optional<std::string> after;
  } cases[] = {
      {"a", "type", "Y", "\xEF\xBB\xBF[A] ; first\r\ntype = Y\r\n; note\r\n\r\n[B]\r\nk = 1"},
      {"A", "user", "u",
       "\xEF\xBB\xBF[A] ; first\r\nType = X\r\nuser = u\r\n; note\r\n\r\n[B]\r\nk = 1"},
      {"A", "type", std::nullopt, "\xEF\xBB\xBF[A] ; first\r\n; note\r\n\r\n[B]\r\nk = 1"},
      {"A", "user", std::nullopt, text},
      {"B", "k", "2", "\xEF\xBB\xBF[A] ; first\r\nType = X\r\n; note\r\n\r\n[B]\r\nk = 2"},
      {"B", "m", "3",
       "\xEF\xBB\xBF[A] ; first\r\nType = X\r\n; note\r\n\r\n[B]\r\nk = 1\r\nm = 3\r\n"},
      {"C", "k", "1", std::nullopt},
  };
  for (const auto& c : cases) {
    // Both sides are optionals: the missing section "C" must give nothing, while removing the
    // absent "user" must give the text back unchanged.
    EXPECT_EQ(WithSetting(text, c.section, c.key, c.value), c.after) << c.section << c.key;
  }
}

}  // namespace
}  // namespace orvantis::tool
