// SPDX-License-Identifier: MIT
#include "tools/data_source_text.h"

#include <gtest/gtest.h>

#include "runtime/console.h"

namespace orvantis::tool {
namespace {

// The new lines end as the file's lines do; a new file's as the system's.
TEST(DataSourceTextTest, AddsASectionAfterABlankLine) {
  const std::string system(kLineBreak);
  // The first two texts contain no line break, so the system's is expected; the others follow
  // their own first line, whatever the system.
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
  const std::string text =
      "; my sources\r\n[A]\r\ntype = X\r\n\r\n  [orvantis] ; old\r\npath = p\r\n; note\r\n[B]\r\n"
      "type = Y";
  // The name differs in case from the header, which is also indented and followed by a comment.
  // The note line goes as well, since it stands before the next header, and the last line still
  // has no line end.
  std::optional<std::string> without = WithoutSection(text, "Orvantis");
  // Stops the test here on failure, before the empty optional would be dereferenced.
  ASSERT_TRUE(without);
  EXPECT_EQ(*without, "; my sources\r\n[A]\r\ntype = X\r\n\r\n[B]\r\ntype = Y");
  EXPECT_FALSE(WithoutSection(text, "Missing"));
  // An empty text has no lines, so no section is found.
  EXPECT_FALSE(WithoutSection("", "A"));
}

}  // namespace
}  // namespace orvantis::tool
