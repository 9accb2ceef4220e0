// SPDX-License-Identifier: MIT
// psqlODBC in front of more than the test server alone: pgbouncer in
// transaction pooling (fixture pgbouncer_postgresql, tests/fixtures/pgbouncer), and a
// primary's synchronous hot standby (fixture postgresql_replicas,
// tests/fixtures/postgresql-replicas).

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "odbc_session.h"
#include "odbc_targets.h"
#include "past_deadline.h"
#include "postgresql_replicas.h"
#include "postgresql_server.h"

namespace orvantis::test {
namespace {

// A sandbox whose data source "Orvantis" is a DSN of psqlODBC on the database
// `database` at `port`, with the program's user and password, and `settings`
// (lines such as "deadline = 3\n").
void UsePsqlodbc(Sandbox& sandbox, const std::string& port, const std::string& database,
                 const std::string& settings = "") {
  PrepareOdbc(sandbox);
  WriteOdbcDsn(sandbox, "orvantis_test",
               std::string("Driver = ") + kPostgresqlDriver +
                   "\nServername = 127.0.0.1\nPort = " + port + "\nDatabase = " + database +
                   "\nUsername = " + kUser + "\nPassword = " + kUserPassword + "\n");
  sandbox.WriteDataSources("[Orvantis]\ntype = ODBC\ndsn = orvantis_test\n" + settings);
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

const std::regex kFreshGuid(
    "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");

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

// The first write's commit is at least as durable as `on` whatever the role
// asks for, and stays stricter where the role asks for `remote_apply`: a
// trigger notes the setting that the write's transaction runs with.
TEST(PsqlodbcStandbyTest, TheFirstWriteCommitsAtLeastAsDurablyAsOn) {
  struct Case {
    const char* role_setting;
    const char* during_write;
  };
  const Case cases[] = {
      {"off", "on"},
      {"local", "on"},
      {"remote_write", "on"},
      {"remote_apply", "remote_apply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role_setting);
    TestDatabase db(Pair().server());
    MakeEmptyTable(db);
    db.Execute(
        "CREATE TABLE seen (setting text);"
        "CREATE FUNCTION note_setting() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS "
        "$$BEGIN INSERT INTO seen VALUES (current_setting('synchronous_commit')); RETURN NEW; "
        "END$$;"
        "CREATE TRIGGER note AFTER INSERT ON scid FOR EACH ROW EXECUTE FUNCTION note_setting();"
        "ALTER ROLE " +
        std::string(kUser) + " IN DATABASE " + db.name() +
        " SET synchronous_commit = " + c.role_setting);
    Sandbox sandbox;
    UsePsqlodbc(sandbox, Pair().primary_port(), db.name());
    RunResult run = sandbox.RunGuid("");
    std::string guid = ShownGuid(run);
    ASSERT_NE(guid, "") << run.out;
    EXPECT_EQ(db.Query("SELECT encode(data, 'hex') FROM scid"), Hex(ImageOf(guid)) + "\n");
    EXPECT_EQ(db.Query("SELECT setting FROM seen"), std::string(c.during_write) + "\n");
  }
}

// Starts the standby again when the test ends.
class StandbyDown {
 public:
  StandbyDown() { Pair().Do("stop-standby"); }
  ~StandbyDown() {
    try {
      Pair().Do("start-standby");
    } catch (const std::exception& failure) {
      ADD_FAILURE() << failure.what();
    }
  }
  StandbyDown(const StandbyDown&) = delete;
  StandbyDown& operator=(const StandbyDown&) = delete;
};

// The server process of the program's session that waits for its synchronous
// standby, once it waits; "" when it never does.
std::string WaitingBackend(const TestDatabase& db) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  for (;;) {
    std::string pid = db.Query("SELECT pid FROM pg_stat_activity WHERE datname = '" + db.name() +
                               "' AND wait_event = 'SyncRep'");
    if (!pid.empty() || std::chrono::steady_clock::now() > give_up) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// With the synchronous standby down, the first write's commit waits for it
// and is never confirmed. The run cancels the wait in time to end by its
// deadline (3 s here); another session may cancel it before that (the run's
// deadline is 30 s there). Either way the server has committed the record
// locally only, which a failover could lose: a failure in the server's words,
// never a GUID shown.
TEST(PsqlodbcStandbyTest, ACommitThatNoStandbyConfirmedIsAFailure) {
  const std::string server_warning =
      "canceling wait for synchronous replication due to user request. The transaction has "
      "already committed locally, but might not have been replicated to the standby";
  struct Case {
    const char* name;
    int deadline;
    bool cancelled_by_another_session;
    std::string failure;
  };
  const Case cases[] = {
      {"at the run's deadline", 3, false,
       "No synchronous standby server confirmed the new record within 3 seconds: " +
           server_warning},
      {"cancelled by another session", 30, true, server_warning},
  };
  // Made while the standby confirms: every commit waits for it once it is down.
  TestDatabase databases[] = {TestDatabase(Pair().server()), TestDatabase(Pair().server())};
  for (const TestDatabase& db : databases) MakeEmptyTable(db);
  StandbyDown down;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const TestDatabase& db = databases[i];
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    UsePsqlodbc(sandbox, Pair().primary_port(), db.name(),
                "deadline = " + std::to_string(c.deadline) + "\n");
    const auto start = std::chrono::steady_clock::now();
    Child child(sandbox.GuidRun(""));
    if (c.cancelled_by_another_session) {
      std::string backend = WaitingBackend(db);
      ASSERT_NE(backend, "") << "the run never waited for the standby";
      db.Query("SELECT pg_cancel_backend(" + backend + ")");
    }
    RunResult run = child.Wait();
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(run.timed_out);
    EXPECT_LE(seconds, c.deadline + kPastDeadline) << "the run outlived its deadline";
    EXPECT_EQ(run.out, FailureDialogue(c.failure));
    EXPECT_EQ(run.err, "");
  }
  // The record is on the primary alone: the next run does not show it either
  // while no standby confirms it.
  Sandbox sandbox;
  UsePsqlodbc(sandbox, Pair().primary_port(), databases[0].name(), "deadline = 3\n");
  RunResult next = sandbox.RunGuid("");
  EXPECT_EQ(next.out,
            FailureDialogue("No synchronous standby server confirmed the stored record within 3 "
                            "seconds: " +
                            server_warning));
}

// A session that the server ends (a cluster changing hands ends every session
// of the old primary) is not the end of the run: the run connects again and
// writes again, within its deadline. Here the run's first write waits for
// another session's lock on the one-record key; the run's session is
// terminated, the other session then commits or rolls back, and the run shows
// what the table holds by then.
TEST(PsqlodbcStandbyTest, ARunWhoseSessionTheServerEndsConnectsAgain) {
  struct Case {
    const char* name;
    bool commit;
  };
  const Case cases[] = {{"the other session commits", true},
                        {"the other session rolls back", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db(Pair().server());
    db.Execute(
        "CREATE TABLE scid (Data bytea, Slot int NOT NULL DEFAULT 1 PRIMARY KEY CHECK (Slot = 1));"
        "GRANT SELECT, INSERT ON scid TO " +
        std::string(kUser));
    Sandbox sandbox;
    UsePsqlodbc(sandbox, Pair().primary_port(), db.name(), "deadline = 20\n");
    Session other(Pair().server(), Pair().primary_port(), db.name());
    other.Query("BEGIN");
    other.Query("INSERT INTO scid (Data) VALUES ('\\xffffffffffffffffffffffffffffffff')");
    const std::string waiting = "SELECT pid FROM pg_stat_activity WHERE datname = '" + db.name() +
                                "' AND usename = '" + kUser + "' AND wait_event_type = 'Lock'";
    const auto start = std::chrono::steady_clock::now();
    Child run(sandbox.GuidRun(""));
    std::string pid;
    for (int i = 0; i < 200 && pid.empty(); ++i) {
      pid = db.Query(waiting);
      if (pid.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(pid.empty()) << "the run never waited for the lock";
    db.Execute("SELECT pg_terminate_backend(" + pid.substr(0, pid.find('\n')) + ")");
    other.Query(c.commit ? "COMMIT" : "ROLLBACK");
    RunResult result = run.Wait();
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(result.timed_out);
    EXPECT_LE(seconds, 20 + kPastDeadline) << "the run outlived its deadline";
    EXPECT_EQ(result.err, "");
    if (c.commit) {
      EXPECT_EQ(result.out, NoNoDialogue(kOnesText));
    } else {
      EXPECT_TRUE(std::regex_match(ShownGuid(result), kFreshGuid)) << result.out;
    }
    EXPECT_EQ(db.Query("SELECT count(*) FROM scid"), "1\n");
  }
}

}  // namespace
}  // namespace orvantis::test
