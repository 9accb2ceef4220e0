// SPDX-License-Identifier: MIT
// Runs through pgbouncer, which hands one server session from client to
// client: in transaction pooling with a single server connection, and in
// session pooling.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "postgresql_server.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

const Poolers& Pooler() {
  static const Poolers poolers = ReadPoolers(ORVANTIS_PGBOUNCER_STATE);
  return poolers;
}

std::string Through(const std::string& port, const TestDatabase& db) {
  return "host=127.0.0.1 port=" + port + " dbname=" + db.name();
}

struct PoolCase {
  const char* name;
  std::string port;
};

// The description and the first record travel in one pipelined round trip.
TEST(PostgresqlPoolerTest, StoredGuidIsShownThroughEveryPoolMode) {
  const PoolCase cases[] = {
      {"transaction pooling, one server connection", Pooler().transaction_port},
      {"session pooling", Pooler().session_port},
  };
  for (const PoolCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db;
    db.Execute("CREATE TABLE scid (Data bytea)");
    db.Execute("INSERT INTO scid VALUES ('\\x000102030405060708090a0b0c0d0e0f')");
    db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
    Sandbox sandbox;
    UseServer(sandbox, Through(c.port, db), kUser, kUserPassword);
    RunResult run = sandbox.RunGuid("n\nn\n\n");
    EXPECT_EQ(run.out, NoNoDialogue(kCountingText));
  }
}

// First runs at once through one pooled server connection store one record;
// the next client of that server session finds every setting that the
// program makes as the server and the role set it (the role's commits are not
// synchronous, which the first write raises for itself only).
TEST(PostgresqlPoolerTest, FirstRunsThroughOneServerConnectionLeaveNoSettingBehind) {
  TestDatabase db;
  db.Execute("CREATE TABLE scid (Data bytea)");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  db.Execute(std::string("ALTER ROLE ") + kUser + " IN DATABASE " + db.name() +
             " SET synchronous_commit = off");
  Sandbox sandbox;
  UseServer(sandbox, Through(Pooler().transaction_port, db), kUser, kUserPassword);
  std::vector<std::string> lines = sandbox.RunGuidsAtOnce(20);
  std::set<std::string> shown(lines.begin(), lines.end());
  ASSERT_EQ(shown.size(), 1u) << *shown.begin() << "\n" << *shown.rbegin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(db.Query("SELECT count(*) FROM scid"), "1\n");
  EXPECT_EQ(QueryAsUser(Pooler().transaction_port, db.name(),
                        "SELECT current_setting('synchronous_commit') || ' ' || "
                        "current_setting('synchronize_seqscans') || ' ' || "
                        "current_setting('transaction_isolation')"),
            "off on read committed");
}

}  // namespace
}  // namespace orvantis::test
