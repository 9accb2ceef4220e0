// SPDX-License-Identifier: MIT
// Twenty first runs of the Windows program at once on an empty SQLite table,
// under Wine: one record is stored and every run shows it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sandbox.h"
#include "wine_harness.h"

namespace orvantis::test {
namespace {

TEST(WineCrowdTest, TwentyFirstRunsAtOnceStoreOneGuidAndAllShowIt) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  std::vector<Child> children;
  for (int i = 0; i < 20; ++i)
    children.emplace_back(UnderWine(sandbox.GuidRun(""), "orvantis-guid"));
  std::set<std::string> shown;
  for (Child& child : children) {
    RunResult run = child.Wait();
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    shown.insert(run.out.substr(0, run.out.find('\r')));
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "1\n");
  // The shown text is the stored image's: its last 12 digits are the image's
  // last six bytes as they are stored.
  std::string image = sandbox.Query("SELECT hex(Data) FROM scid");
  EXPECT_EQ(shown.begin()->substr(shown.begin()->size() - 14, 12), image.substr(20, 12));
}

}  // namespace
}  // namespace orvantis::test
