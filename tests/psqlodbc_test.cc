// SPDX-License-Identifier: MIT
// psqlODBC in front of more than the test server alone: pgbouncer in
// transaction pooling, and a hot standby.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "odbc_session.h"
#include "odbc_targets.h"
#include "postgresql_server.h"
#include "psqlodbc_servers.h"

namespace orvantis::test {
namespace {

// A sandbox whose data source "Orvantis" is a DSN of psqlODBC on the database
// `database` at `port`, with the program's user and password.
void UsePsqlodbc(Sandbox& sandbox, const std::string& port, const std::string& database) {
  PrepareOdbc(sandbox);
  WriteOdbcDsn(sandbox, "orvantis_test",
               std::string("Driver = ") + kPostgresqlDriver +
                   "\nServername = 127.0.0.1\nPort = " + port + "\nDatabase = " + database +
                   "\nUsername = " + kUser + "\nPassword = " + kUserPassword + "\n");
  sandbox.WriteDataSources("[Orvantis]\ntype = ODBC\ndsn = orvantis_test\n");
}

// Behind pgbouncer in transaction pooling, each transaction may run on another
// server session, and a session's settings stay with it for the next client.
// The first write's serializable level is set for its own transaction: 20
// first runs at once over two server connections store one record, and no
// server session is left with another default level for other clients.
TEST(PsqlodbcTest, BehindAPoolerTheLevelStaysWithTheProgramsTransaction) {
  TestDatabase db;
  db.Execute("CREATE TABLE scid (Data bytea); GRANT SELECT, INSERT ON scid TO " +
             std::string(kUser));
  const std::string server_default = db.Query("SHOW default_transaction_isolation");
  psqlodbc::Pooler pooler(db.name(), 2);
  Sandbox sandbox;
  UsePsqlodbc(sandbox, pooler.port(), db.name());

  std::vector<std::string> lines = sandbox.RunGuidsAtOnce(20);
  std::set<std::string> shown(lines.begin(), lines.end());
  ASSERT_EQ(shown.size(), 1u) << *shown.begin() << "\n" << *shown.rbegin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(db.Query("SELECT count(*) FROM scid"), "1\n");
  EXPECT_EQ(pooler.QueryInSessionsAtOnce("SHOW default_transaction_isolation", 2),
            server_default + server_default);
}

// A hot standby takes no writes: the first write on an empty table is refused
// as on any read-only table, and nothing is stored; a record that the primary
// stored is shown.
TEST(PsqlodbcTest, AHotStandbyIsAReadOnlyDataset) {
  TestDatabase db;
  db.Execute("CREATE TABLE scid (Data bytea); GRANT SELECT, INSERT ON scid TO " +
             std::string(kUser));
  psqlodbc::Standby standby;
  Sandbox sandbox;
  UsePsqlodbc(sandbox, standby.port(), db.name());
  standby.CatchUp();

  RunResult empty = sandbox.RunGuid("");
  EXPECT_EQ(empty.out, FailureDialogue("Cannot modify a read-only dataset"));
  EXPECT_EQ(empty.err, "");
  EXPECT_EQ(db.Query("SELECT count(*) FROM scid"), "0\n");

  db.Execute("INSERT INTO scid VALUES ('\\x000102030405060708090a0b0c0d0e0f')");
  standby.CatchUp();
  RunResult stored = sandbox.RunGuid("");
  EXPECT_EQ(stored.out, NoNoDialogue(kCountingText));
  EXPECT_EQ(stored.err, "");
}

}  // namespace
}  // namespace orvantis::test
