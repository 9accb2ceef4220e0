// SPDX-License-Identifier: MIT
// The primary server fails and its synchronous standby takes over: the GUID
// that the first run stored survives.

#include <gtest/gtest.h>

#include "postgresql_replicas.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

TEST(PostgresqlFailoverTest, PromotedStandbyShowsTheGuidOfTheFirstRun) {
  Replicas pair(ORVANTIS_PG_FAILOVER_STATE);
  TestDatabase db(pair.server());
  db.Execute("CREATE TABLE scid (Data bytea)");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  Sandbox sandbox;
  UseServer(sandbox,
            Replicas::Connection(db.name(), {pair.primary_port(), pair.standby_port()},
                                 "target_session_attrs=read-write"),
            kUser, kUserPassword);
  std::string guid = ShownGuid(sandbox.RunGuid("n\nn\n\n"));
  ASSERT_NE(guid, "");
  pair.Do("crash-primary");
  pair.Do("promote");
  RunResult after = sandbox.RunGuid("n\nn\n\n");
  EXPECT_EQ(ShownGuid(after), guid) << after.out;
  Session promoted(pair.server(), pair.standby_port(), db.name());
  EXPECT_EQ(promoted.Query("SELECT count(*) FROM scid"), "1\n");
}

}  // namespace
}  // namespace orvantis::test
