// SPDX-License-Identifier: MIT
// Many first runs at once on one empty server table.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "postgresql_server.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

// Starts fifty runs together on one empty table and checks that they agree on the single GUID
// stored.
TEST(PostgresqlCrowdTest, FiftyFirstRunsAtOnceStoreOneGuidAndAllShowIt) {
  TestDatabase db;
  // Without a key or unique constraint, the table itself would accept fifty records.
  db.Execute("CREATE TABLE scid (Data bytea)");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);
  std::vector<std::string> lines = sandbox.RunGuidsAtOnce(50);
  std::set<std::string> shown(lines.begin(), lines.end());
  // Equal lines collapse in the set; if some differ, its first and last are two different ones.
  ASSERT_EQ(shown.size(), 1u) << *shown.begin() << "\n" << *shown.rbegin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(db.Query("SELECT count(*) FROM scid"), "1\n");
}

}  // namespace
}  // namespace orvantis::test
