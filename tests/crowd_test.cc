// SPDX-License-Identifier: MIT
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
  std::vector<std::string> lines = sandbox.RunGuidsAtOnce(20);
  std::set<std::string> shown(lines.begin(), lines.end());
  ASSERT_EQ(shown.size(), 1u) << *shown.begin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "1\n");
}

}  // namespace
}  // namespace orvantis::test
