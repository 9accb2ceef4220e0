// SPDX-License-Identifier: MIT
// Many first runs at once on one empty table, through each tested driver.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "odbc_targets.h"

namespace orvantis::test {
namespace {

// Starts twenty runs together on a table without rows, once for each driver in kOdbcDrivers, and
// expects one GUID shown and one row stored.
class OdbcCrowdTest : public ::testing::TestWithParam<OdbcDriver> {};

TEST_P(OdbcCrowdTest, TwentyFirstRunsAtOnceStoreOneGuidAndAllShowIt) {
  auto target = OdbcTarget::Make(GetParam());
  target->Execute("CREATE TABLE scid (Data {bin})");
  target->Grant("SELECT, INSERT");
  target->UseDsn("orvantis_test", kOdbcUserPassword);
  std::vector<std::string> lines = target->sandbox().RunGuidsAtOnce(20);
  // Equal lines collapse in the set, so a size of 1 means that the runs agreed. When they did not,
  // the message shows the first and last in sort order, which then differ.
  std::set<std::string> shown(lines.begin(), lines.end());
  ASSERT_EQ(shown.size(), 1u) << *shown.begin() << "\n" << *shown.rbegin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(target->Query("SELECT COUNT(*) FROM scid"), "1\n");
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcCrowdTest, ::testing::ValuesIn(kOdbcDrivers),
                         [](const ::testing::TestParamInfo<OdbcDriver>& info) {
                           // Ends the test's name with the driver's name instead of an index.
                           return std::string(DriverName(info.param));
                         });

}  // namespace
}  // namespace orvantis::test
