// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "runtime/exception.h"
#include "runtime/replace_file.h"
#include "runtime/wide_text.h"
#include "temp_folder.h"

namespace orvantis {
namespace {

using test::ReadWholeFile;
using test::TempFolder;
using test::WriteWholeFile;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideText(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = NarrowText(found.cFileName);
    if (name != "." && name != "..") names.insert(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

bool IsLink(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string FailureOf(const std::string& path, const std::string& text) {
  try {
    ReplaceFileContents(path, text);
  } catch (const Exception& failure) {
    return failure.Message();
  }
  return "";
}

TEST(ReplaceFileTest, ReplacesOrCreatesTheTextAndLeavesNothingElse) {
  const struct {
    const char* old_text;  // nullptr: no file yet
    const char* given;     // the path as the caller writes it
  } cases[] = {{"old\r\n", "a.ini"}, {nullptr, "a.ini"}, {"old", "sub/../a.ini"}};
  for (const auto& c : cases) {
    TempFolder dir;
    if (c.old_text != nullptr) WriteWholeFile(dir / "a.ini", c.old_text);
    CreateDirectoryW(WideText(dir / "sub").c_str(), nullptr);
    ReplaceFileContents(dir / c.given, "new\r\n");
    EXPECT_EQ(ReadWholeFile(dir / "a.ini"), "new\r\n") << c.given;
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"a.ini", "sub"})) << c.given;
  }
}

// A target that the system will not replace keeps its text, and the
// temporary file goes: a folder in its place, a file that another program
// holds open without letting it be deleted, a missing folder. (Windows also
// refuses to replace a read-only file; Wine replaces it.)
TEST(ReplaceFileTest, AFailureLeavesTheOldFileAndNothingElse) {
  TempFolder dir;
  CreateDirectoryW(WideText(dir / "taken").c_str(), nullptr);
  WriteWholeFile(dir / "taken\\inside", "x");
  WriteWholeFile(dir / "held.ini", "old");
  HANDLE held = CreateFileW(WideText(dir / "held.ini").c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  const std::pair<std::string, std::string> cases[] = {
      {"taken", "moving the new text into place"},
      {"held.ini", "moving the new text into place"},
      {"missing\\a.ini", "creating a temporary file in " + dir / "missing"},
  };
  for (const auto& [name, step] : cases) {
    std::string failure = FailureOf(dir / name, "new");
    EXPECT_EQ(failure.rfind("Cannot replace " + dir / name + " (" + step + "): ", 0), 0u)
        << failure;
    EXPECT_NE(failure.find("(error "), std::string::npos) << failure;
  }
  CloseHandle(held);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"held.ini", "taken"}));
  EXPECT_EQ(ReadWholeFile(dir / "taken\\inside"), "x");
  EXPECT_EQ(ReadWholeFile(dir / "held.ini"), "old");
}

// A link stays a link, and its target gets the new text. Where the system
// does not let this process make one, or makes none (Wine 8 reports success
// and makes nothing), there is nothing to test.
TEST(ReplaceFileTest, FollowsALinkAndKeepsItALink) {
  TempFolder dir;
  CreateDirectoryW(WideText(dir / "config").c_str(), nullptr);
  CreateDirectoryW(WideText(dir / "dotfiles").c_str(), nullptr);
  WriteWholeFile(dir / "dotfiles\\a.ini", "old");
  if (!CreateSymbolicLinkW(WideText(dir / "config\\a.ini").c_str(),
                           WideText(dir / "dotfiles\\a.ini").c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
  }
  if (!IsLink(dir / "config\\a.ini")) GTEST_SKIP() << "the system made no link";
  ReplaceFileContents(dir / "config\\a.ini", "new");
  EXPECT_TRUE(IsLink(dir / "config\\a.ini"));
  EXPECT_EQ(ReadWholeFile(dir / "dotfiles\\a.ini"), "new");
  EXPECT_EQ(Names(dir / "dotfiles"), std::set<std::string>{"a.ini"});
}

}  // namespace
}  // namespace orvantis
