// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <windows.h>

#include "runtime/exception.h"
#include "runtime/wide_text.h"
#include "temp_folder.h"
#include "tools/directory_path.h"

namespace orvantis::tool {
namespace {

// By the letters alone, in the system's form: '\' throughout, no ".", "..",
// doubled or trailing separators, the root of a drive or share kept.
TEST(DirectoryPathTest, NormalisesByTheLetters) {
  const struct {
    std::string given, cwd, expected;
  } cases[] = {
      {"a\\b", "C:\\work", "C:\\work\\a\\b"},
      {"./a//b/", "C:\\work", "C:\\work\\a\\b"},
      {"a\\..\\..\\b\\.", "C:\\work\\x", "C:\\work\\b"},
      {"", "C:\\work", "C:\\work"},
      {".", "C:\\work\\", "C:\\work"},
      {"D:/data/", "C:\\work", "D:\\data"},
      {"D:\\..", "C:\\work", "D:\\"},
      {"\\\\server\\share\\a\\..\\b\\", "C:\\work", "\\\\server\\share\\b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LexicalAbsolutePath(c.given, c.cwd), c.expected) << c.given;
  }
}

// A path from a drive's root without the drive, or on a drive without its
// root, is completed as the system completes it.
TEST(DirectoryPathTest, CompletesARootWithoutADrive) {
  std::string cwd = CurrentDirectory();
  ASSERT_GE(cwd.size(), 3u);
  ASSERT_EQ(cwd[1], ':');
  EXPECT_EQ(LexicalAbsolutePath("\\data\\.\\x", "C:\\elsewhere"), cwd.substr(0, 2) + "\\data\\x");
  EXPECT_EQ(LexicalAbsolutePath(cwd.substr(0, 2) + "x", "C:\\elsewhere"),
            LexicalAbsolutePath(cwd + "\\x", "C:\\elsewhere"));
}

TEST(DirectoryPathTest, RefusesWhatIsNoFolderAndCreatesOnRequest) {
  test::TempFolder dir;
  test::WriteWholeFile(dir / "file", "x");
  const std::string cwd = dir.path();
  EXPECT_THROW(NormalisedDirectory("file", cwd, false), Exception);
  EXPECT_THROW(NormalisedDirectory("file", cwd, true), Exception);
  EXPECT_THROW(NormalisedDirectory("new\\inner", cwd, false), Exception);
  EXPECT_EQ(NormalisedDirectory("new/./inner/", cwd, true), dir / "new\\inner");
  DWORD attributes = GetFileAttributesW(WideText(dir / "new\\inner").c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(NormalisedDirectory(dir / "new\\inner\\..", "C:\\elsewhere", false), dir / "new");
}

}  // namespace
}  // namespace orvantis::tool
