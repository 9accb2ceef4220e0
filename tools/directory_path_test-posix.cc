// SPDX-License-Identifier: MIT
#include "tools/directory_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "runtime/exception.h"

namespace orvantis::tool {
namespace {

using test::TempDir;

// Each row resolves against the temporary folder as the base, so "a/../a/b/." goes into a, back
// out, into a and b, and ends at a/b. The rows that begin with the folder's own path are absolute
// and must ignore the base.
TEST(DirectoryPathTest, NormalisesAnExistingFolder) {
  TempDir dir;
  mkdir((dir / "a").c_str(), 0755);
  // mkdir makes one level at a time, so the parent has to come first.
  mkdir((dir / "a/b").c_str(), 0755);
  const struct {
    std::string given, expected;
  } cases[] = {
      {"a/b", dir / "a/b"},
      {"./a//b/", dir / "a/b"},
      {"a/../a/b/.", dir / "a/b"},
      {dir / "a/b", dir / "a/b"},
      {dir.path() + "//a/./b//", dir / "a/b"},
      {"", dir.path()},
      {".", dir.path()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalisedDirectory(c.given, dir.path(), false), c.expected) << c.given;
  }
}

// "link/.." is where the link points, and above that; never the folder that
// holds the link.
TEST(DirectoryPathTest, ResolvesADotDotAfterALink) {
  TempDir dir;
  mkdir((dir / "real").c_str(), 0755);
  mkdir((dir / "real/inner").c_str(), 0755);
  mkdir((dir / "elsewhere").c_str(), 0755);
  mkdir((dir / "elsewhere/inner").c_str(), 0755);
  ASSERT_EQ(symlink((dir / "real/inner").c_str(), (dir / "elsewhere/link").c_str()), 0);
  // The link is followed on disk, so the result is a resolved path. The expectation goes through
  // realpath too, or a temporary folder that is itself reached through a link would fail the
  // comparison.
  char real[PATH_MAX];
  ASSERT_NE(realpath((dir / "real").c_str(), real), nullptr);
  EXPECT_EQ(NormalisedDirectory("elsewhere/link/..", dir.path(), false), real);
  // A link without ".." after it stays as the administrator named it.
  EXPECT_EQ(NormalisedDirectory("elsewhere/link", dir.path(), false), dir / "elsewhere/link");
}

TEST(DirectoryPathTest, RefusesWhatIsNoFolderAndCreatesOnRequest) {
  TempDir dir;
  test::WriteFile(dir / "file", "x");
  EXPECT_THROW(NormalisedDirectory("file", dir.path(), false), Exception);
  EXPECT_THROW(NormalisedDirectory("file", dir.path(), true), Exception);
  // Has to run before the next call, which creates new/inner and would leave nothing to refuse.
  EXPECT_THROW(NormalisedDirectory("new/inner", dir.path(), false), Exception);
  EXPECT_EQ(NormalisedDirectory("new/./inner/", dir.path(), true), dir / "new/inner");
  struct stat st;
  EXPECT_EQ(stat((dir / "new/inner").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
}  // namespace orvantis::tool
