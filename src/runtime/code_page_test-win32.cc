// SPDX-License-Identifier: MIT
// The program's text (UTF-8) against the system's ANSI code page: what the
// console shows, and how a settings file's bytes are read.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "runtime/code_page.h"

namespace orvantis {
namespace {

class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for code page 1252";
  }
};

TEST_F(CodePageTest, SettingsFileBytes) {
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ascii", "path = C:\\data", "path = C:\\data"},
      {"utf8", "path = C:\\\xd0\x96", "path = C:\\\xd0\x96"},
      {"utf8 with a byte-order mark", "\xef\xbb\xbfpath = \xc3\xa9", "\xef\xbb\xbfpath = \xc3\xa9"},
      // Code page 1252: "é" is E9, which starts no valid UTF-8 sequence here.
      {"ansi",
       "path = donn\xe9"
       "es",
       "path = donn\xc3\xa9"
       "es"},
      // One bad sequence makes the whole file the code page's, never a mixture.
      {"ansi beside utf8-like bytes", "a = \xc3\xa9\nb = \xe9",
       "a = \xc3\x83\xc2\xa9\nb = \xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextFromFile(c.bytes), c.text) << c.name;
}

TEST_F(CodePageTest, ConsoleText) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"ascii", "GUID saved to file \"C:\\a.txt\".", "GUID saved to file \"C:\\a.txt\"."},
      {"a letter of the code page",
       "donn\xc3\xa9"
       "es",
       "donn\xe9"
       "es"},
      {"a letter beyond it", "C:\\\xd0\x96\\a.txt", "C:\\?\\a.txt"},
      // Not UTF-8: already the code page's (a driver's message), left alone.
      {"not utf8",
       "donn\xe9"
       "es",
       "donn\xe9"
       "es"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiCodePageText(c.text), c.shown) << c.name;
  EXPECT_EQ(TextFromAnsiCodePage("donn\xe9"
                                 "es"),
            "donn\xc3\xa9"
            "es");
}

}  // namespace
}  // namespace orvantis
