// Many first runs at once on one empty server table.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "postgresql_server.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

TEST(PostgresqlCrowdTest, FiftyFirstRunsAtOnceStoreOneGuidAndAllShowIt) {
  TestDatabase db;
  db.Execute("CREATE TABLE scid (Data bytea)");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);
  std::vector<Child> children;
  for (int i = 0; i < 50; ++i) children.emplace_back(sandbox.GuidRun(""));
  std::set<std::string> shown;
  for (Child& child : children) {
    RunResult run = child.Wait();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    shown.insert(run.out.substr(0, run.out.find('\n')));
  }
  ASSERT_EQ(shown.size(), 1u) << *shown.begin() << "\n" << *shown.rbegin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(db.Query("SELECT count(*) FROM scid"), "1\n");
}

}  // namespace
}  // namespace orvantis::test
