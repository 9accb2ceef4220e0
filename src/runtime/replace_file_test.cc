// SPDX-License-Identifier: MIT
#include "runtime/replace_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "harness.h"
#include "runtime/exception.h"

namespace orvantis {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = readdir(dir)) names.insert(entry->d_name);
  closedir(dir);
  names.erase(".");
  names.erase("..");
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ReplaceFileTest, ReplacesTheTextAndKeepsTheMode) {
  TempDir dir;
  WriteFile(dir / "a.ini", "old\n");
  ASSERT_EQ(chmod((dir / "a.ini").c_str(), 0640), 0);
  ReplaceFileContents(dir / "a.ini", "new\n");
  EXPECT_EQ(ReadFile(dir / "a.ini"), "new\n");
  EXPECT_EQ(ModeOf(dir / "a.ini"), 0640u);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"a.ini"});
}

TEST(ReplaceFileTest, CreatesAMissingFileWithTheUsualMode) {
  TempDir dir;
  mode_t old_mask = umask(027);
  ReplaceFileContents(dir / "a.ini", "text");
  umask(old_mask);
  EXPECT_EQ(ReadFile(dir / "a.ini"), "text");
  EXPECT_EQ(ModeOf(dir / "a.ini"), 0640u);
}

// A dotfiles setup: the file is a link into another folder (another file system
// in real life), possibly to a file not written yet.
TEST(ReplaceFileTest, FollowsLinksAndKeepsThemLinks) {
  const struct {
    const char* link_target;  // relative to the link's folder
    bool target_exists;
  } cases[] = {{"../dotfiles/a.ini", true}, {"../dotfiles/a.ini", false}, {"hop", true}};
  for (const auto& c : cases) {
    TempDir dir;
    mkdir((dir / "config").c_str(), 0755);
    mkdir((dir / "dotfiles").c_str(), 0755);
    if (c.target_exists) WriteFile(dir / "dotfiles/a.ini", "old");
    std::string target = c.link_target;
    if (target == "hop") {  // a chain of two links
      ASSERT_EQ(symlink("../dotfiles/a.ini", (dir / "config/hop").c_str()), 0);
    }
    ASSERT_EQ(symlink(c.link_target, (dir / "config/a.ini").c_str()), 0);
    ReplaceFileContents(dir / "config/a.ini", "new");
    struct stat st;
    ASSERT_EQ(lstat((dir / "config/a.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link_target;
    EXPECT_EQ(ReadFile(dir / "dotfiles/a.ini"), "new") << c.link_target;
    EXPECT_EQ(Names(dir / "dotfiles"), std::set<std::string>{"a.ini"});
  }
}

TEST(ReplaceFileTest, AFailureLeavesNothingBehind) {
  TempDir dir;
  mkdir((dir / "taken").c_str(), 0755);
  WriteFile(dir / "taken/inside", "x");
  // Renaming a file over a folder fails after the temporary file was written.
  EXPECT_THROW(ReplaceFileContents(dir / "taken", "new"), Exception);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"taken"});
  EXPECT_EQ(ReadFile(dir / "taken/inside"), "x");
  // No folder to make the temporary file in.
  EXPECT_THROW(ReplaceFileContents(dir / "missing/a.ini", "new"), Exception);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"taken"});
}

}  // namespace
}  // namespace orvantis
