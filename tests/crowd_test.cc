// SPDX-License-Identifier: MIT
// Many first runs at once on one empty table.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sandbox.h"

namespace orvantis::test {
namespace {

// The runs overlap on a table with no record, so each may find it empty and try to store a GUID of
// its own. A set of the printed lines shrinks to one element only if all the runs showed the same
// GUID, and the count proves that one record was kept.
TEST(CrowdTest, TwentyFirstRunsAtOnceStoreOneGuidAndAllShowIt) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  std::vector<std::string> lines = sandbox.RunGuidsAtOnce(20);
  std::set<std::string> shown(lines.begin(), lines.end());
  ASSERT_EQ(shown.size(), 1u) << *shown.begin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "1\n");
}

TEST(CrowdTest, TwentyFirstPrintRunsAtOnceStoreOneGuidAndAllPrintIt) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  std::vector<Child> children;
  for (int i = 0; i < 20; ++i) {
    RunOptions options = sandbox.GuidRun("");
    options.argv.push_back("--print");
    // Every child is started before the first Wait below; waiting inside this loop would run them
    // one after another.
    children.emplace_back(options);
  }
  std::set<std::string> printed;
  for (Child& child : children) {
    RunResult run = child.Wait();
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    printed.insert(run.out);
  }
  ASSERT_EQ(printed.size(), 1u) << *printed.begin();
  EXPECT_EQ(ImageOf(*printed.begin()).size(), 16u) << *printed.begin();
  // 38 characters of GUID text (32 digits, 4 hyphens, 2 braces) and the newline.
  EXPECT_EQ(printed.begin()->size(), 39u) << *printed.begin();
  EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "1\n");
}

}  // namespace
}  // namespace orvantis::test
