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
  std::vector<Child> children;
  for (int i = 0; i < 20; ++i) children.emplace_back(sandbox.GuidRun(""));
  std::set<std::string> shown;
  for (Child& child : children) {
    RunResult run = child.Wait();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    shown.insert(run.out.substr(0, run.out.find('\n')));
  }
  ASSERT_EQ(shown.size(), 1u) << *shown.begin() << " / " << *shown.rbegin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(ReadParadoxRecords(sandbox.TablePath()).size(), 1u);
}

}  // namespace
}  // namespace orvantis::test
