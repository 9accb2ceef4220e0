// SPDX-License-Identifier: MIT
// psqlODBC in front of more than the test server alone: pgbouncer in
// transaction pooling (fixture pgbouncer_postgresql, tests/pgbouncer), and a
// primary's synchronous hot standby (fixture postgresql_replicas,
// tests/postgresql-replicas).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "odbc_session.h"
#include "odbc_targets.h"
#include "postgresql_replicas.h"
#include "postgresql_server.h"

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

// An empty table scid that the program's role may read and add to.
void MakeEmptyTable(const TestDatabase& db) {
  db.Execute("CREATE TABLE scid (Data bytea); GRANT SELECT, INSERT ON scid TO " +
             std::string(kUser));
}

// Behind pgbouncer in transaction pooling, each transaction may run on another
// server session, and a session's settings stay with it for the next client.
// The first write's serializable level is set for its own transaction: 20
// first runs at once over the pooler's one server connection store one
// record, and that server session is left with the server's default level for
// the next client (any client's transaction runs on it).
TEST(PsqlodbcPoolerTest, BehindAPoolerTheLevelStaysWithTheProgramsTransaction) {
  TestDatabase db;
  MakeEmptyTable(db);
  const std::string server_default = db.Query("SHOW default_transaction_isolation");
  const std::string pooler = ReadPoolers(ORVANTIS_PGBOUNCER_STATE).transaction_port;
  Sandbox sandbox;
  UsePsqlodbc(sandbox, pooler, db.name());

  std::vector<std::string> lines = sandbox.RunGuidsAtOnce(20);
  std::set<std::string> shown(lines.begin(), lines.end());
  ASSERT_EQ(shown.size(), 1u) << *shown.begin() << "\n" << *shown.rbegin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(db.Query("SELECT count(*) FROM scid"), "1\n");
  EXPECT_EQ(QueryAsUser(pooler, db.name(), "SHOW default_transaction_isolation") + "\n",
            server_default);
}

const Replicas& Pair() {
  static const Replicas pair(ORVANTIS_PG_REPLICAS_STATE);
  return pair;
}

// A hot standby takes no writes: the first write on an empty table is refused
// as on any read-only table, and nothing is stored; a record that the primary
// stored is shown once the standby has replayed it (the synchronous standby
// confirms a commit once it has the record, before it applies it).
TEST(PsqlodbcStandbyTest, AHotStandbyIsAReadOnlyDataset) {
  TestDatabase db(Pair().server());
  MakeEmptyTable(db);
  Pair().AwaitReplay();
  Sandbox sandbox;
  UsePsqlodbc(sandbox, Pair().standby_port(), db.name());

  RunResult empty = sandbox.RunGuid("");
  EXPECT_EQ(empty.out, FailureDialogue("Cannot modify a read-only dataset"));
  EXPECT_EQ(empty.err, "");
  EXPECT_EQ(db.Query("SELECT count(*) FROM scid"), "0\n");

  db.Execute("INSERT INTO scid VALUES ('\\x000102030405060708090a0b0c0d0e0f')");
  Pair().AwaitReplay();
  RunResult stored = sandbox.RunGuid("");
  EXPECT_EQ(stored.out, NoNoDialogue(kCountingText));
  EXPECT_EQ(stored.err, "");
}

}  // namespace
}  // namespace orvantis::test
