// SPDX-License-Identifier: MIT
// Many first runs at once on one empty Paradox table.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "paradox_tables.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

TEST(ParadoxCrowdTest, TwentyFirstRunsAtOnceStoreOneGuidAndAllShowIt) {
  Sandbox sandbox;
  MakeParadoxTable(sandbox.TablePath(), Table(kDataOnly));
  std::vector<std::string> lines = sandbox.RunGuidsAtOnce(20);
  std::set<std::string> shown(lines.begin(), lines.end());
  ASSERT_EQ(shown.size(), 1u) << *shown.begin() << " / " << *shown.rbegin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(ReadParadoxRecords(sandbox.TablePath()).size(), 1u);
}

}  // namespace
}  // namespace orvantis::test
