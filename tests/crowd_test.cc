// Many first runs at once on one empty table.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sandbox.h"

namespace orvantis::test {
namespace {

TEST(CrowdTest, TwentyFirstRunsAtOnceStoreOneGuidAndAllShowIt) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  std::vector<Child> children;
  for (int i = 0; i < 20; ++i) children.emplace_back(sandbox.GuidRun(""));
  std::set<std::string> shown;
  for (Child& child : children) {
    RunResult run = child.Wait();
    EXPECT_EQ(run.exit_code, 0);
    shown.insert(run.out.substr(0, run.out.find('\n')));
  }
  ASSERT_EQ(shown.size(), 1u) << *shown.begin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "1\n");
}

}  // namespace
}  // namespace orvantis::test
