// SPDX-License-Identifier: MIT
// Runs against a primary server and its synchronous hot standby: where the
// first record is stored, what a standby shows, and a commit that the standby
// does not confirm.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "past_deadline.h"
#include "postgresql_replicas.h"
#include "pseudo_terminal.h"
#include "sandbox.h"
#include "stored_guid_cases.h"

namespace orvantis::test {

// The shared table cases come with the PostgreSQL tables that this program
// uses; they run against the single server in orvantis_postgresql_tests.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StoredGuidCaseTest);

namespace {

// True when `text` holds `part`.
::testing::AssertionResult Holds(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no \"" << part << "\" in:\n" << text;
}

const Replicas& Pair() {
  static const Replicas pair(ORVANTIS_PG_REPLICAS_STATE);
  return pair;
}

constexpr const char* kNoNo = "n\nn\n\n";

// An empty table scid on the primary that the program's role may read (and add
// to, unless `grants` says otherwise), replayed on the standby.
class ReplicatedTable {
 public:
  explicit ReplicatedTable(const std::string& grants = "SELECT, INSERT") : db_(Pair().server()) {
    db_.Execute("CREATE TABLE scid (Data bytea)");
    db_.Execute("GRANT " + grants + " ON scid TO " + kUser);
    Pair().AwaitReplay();
  }
  const TestDatabase& db() const { return db_; }
  // A run of the program through the servers at `ports`, in that order.
  RunResult Run(const std::vector<std::string>& ports, const std::string& extra = "",
                const std::string& settings = "") const {
    Sandbox sandbox;
    UseServer(sandbox, Replicas::Connection(db_.name(), ports, extra), kUser, kUserPassword,
              settings);
    return sandbox.RunGuid(kNoNo);
  }
  // The stored records, in hexadecimal, on the primary.
  std::string Stored() const { return db_.Query("SELECT encode(data, 'hex') FROM scid"); }

 private:
  TestDatabase db_;
};

// The standby applies each commit 2 s after the primary made it, for as long
// as the object lives: a run on the standby right after the first run sees
// the record only if the first run's commit waited until the standby applied
// it.
class SlowReplay {
 public:
  SlowReplay() { Set("ALTER SYSTEM SET recovery_min_apply_delay = '2s'"); }
  ~SlowReplay() {
    try {
      Set("ALTER SYSTEM RESET recovery_min_apply_delay");
    } catch (const std::exception& failure) {
      ADD_FAILURE() << failure.what();
    }
  }
  SlowReplay(const SlowReplay&) = delete;
  SlowReplay& operator=(const SlowReplay&) = delete;

 private:
  static void Set(const std::string& sql) {
    Session standby(Pair().server(), Pair().standby_port(), "postgres");
    standby.Query(sql);
    standby.Query("SELECT pg_reload_conf()");
  }
};

struct StandbyReadCase {
  const char* name;
  const char* role_setting;  // "" for the server's default
  bool await_replay;         // before the run on the standby
};

// The standby shows what the first run stored on the primary: once it has
// replayed it, and at once where the role's commits wait until the standby
// has applied them (which the first write must not lower), even when the
// standby applies late.
TEST(PostgresqlReplicaTest, StandbyShowsTheGuidThatTheFirstRunStoredOnThePrimary) {
  const StandbyReadCase cases[] = {
      {"after replay", "", true},
      {"remote_apply, at once", "remote_apply", false},
  };
  for (const StandbyReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReplicatedTable table;
    if (*c.role_setting != '\0') {
      table.db().Execute(std::string("ALTER ROLE ") + kUser + " IN DATABASE " + table.db().name() +
                         " SET synchronous_commit = " + c.role_setting);
    }
    SlowReplay slow;
    RunResult first = table.Run({Pair().primary_port()});
    std::string guid = ShownGuid(first);
    ASSERT_NE(guid, "") << first.out;
    EXPECT_EQ(table.Stored(), Hex(ImageOf(guid)) + "\n");
    if (c.await_replay) Pair().AwaitReplay();
    RunResult on_standby = table.Run({Pair().standby_port()});
    EXPECT_EQ(ShownGuid(on_standby), guid) << on_standby.out;
  }
}

struct EmptyStandbyCase {
  const char* name;
  const char* grants;
  bool primary_listed;  // after the standby, in the connection
  const char* failure;  // "" when the run shows the GUID that it stored
};

// A run whose session is on a standby with an empty table sends the write on
// to the primary.
TEST(PostgresqlReplicaTest, EmptyTableOnTheStandbyIsWrittenOnThePrimary) {
  const EmptyStandbyCase cases[] = {
      {"primary reached", "SELECT, INSERT", true, ""},
      {"no primary", "SELECT, INSERT", false,
       "The table \"scid\" is empty on the standby server, and no primary server was reached: "},
      {"read-only table", "SELECT", true, "Cannot modify a read-only dataset."},
  };
  for (const EmptyStandbyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReplicatedTable table(c.grants);
    std::vector<std::string> ports = {Pair().standby_port()};
    if (c.primary_listed) ports.push_back(Pair().primary_port());
    // With no primary listed, the standby's session is tried again until the
    // deadline, as in a failover that has not found its new primary yet.
    RunResult run =
        table.Run(ports, "target_session_attrs=any", c.primary_listed ? "" : "deadline = 3\n");
    if (*c.failure == '\0') {
      std::string guid = ShownGuid(run);
      ASSERT_NE(guid, "") << run.out;
      EXPECT_EQ(table.Stored(), Hex(ImageOf(guid)) + "\n");
    } else {
      EXPECT_EQ(ShownGuid(run), "");
      EXPECT_TRUE(Holds(run.out, c.failure));
      EXPECT_EQ(table.Stored(), "");
    }
  }
}

// A password typed at the login prompt for the standby's session also opens
// the primary's, where the empty table's first write goes: the user is asked
// once.
TEST(PostgresqlReplicaTest, ThePasswordTypedForTheStandbyOpensThePrimary) {
  ReplicatedTable table;
  Sandbox sandbox;
  UseServer(sandbox,
            Replicas::Connection(table.db().name(), {Pair().standby_port(), Pair().primary_port()},
                                 "target_session_attrs=any"),
            kUser, "");  // no ~/.pgpass: both servers must ask
  PseudoTerminal tty;
  RunOptions options = sandbox.GuidRun(kNoNo);
  tty.Attach(&options);
  Child child(options);
  ASSERT_TRUE(tty.WaitFor("Password: ")) << tty.Output();
  tty.Send(std::string(kUserPassword) + "\r");
  // A second prompt would wait for an answer that never comes.
  bool asked_again = tty.WaitFor("Password: ", 3000);
  if (asked_again) tty.Send("\x1b");
  RunResult run = child.Wait();
  EXPECT_FALSE(asked_again) << tty.Output();
  std::string guid = ShownGuid(run);
  ASSERT_NE(guid, "") << run.out;
  EXPECT_EQ(table.Stored(), Hex(ImageOf(guid)) + "\n");
}

// Sends SIGCONT to a stopped process when the test ends, however it ends.
class Stopped {
 public:
  explicit Stopped(int pid) : pid_(pid) { kill(pid_, SIGSTOP); }
  ~Stopped() { kill(pid_, SIGCONT); }
  Stopped(const Stopped&) = delete;
  Stopped& operator=(const Stopped&) = delete;

 private:
  int pid_;
};

// The backend of the run that waits for its standby, once it waits.
std::string WaitingBackend(const TestDatabase& db) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  for (;;) {
    std::string pid = db.Query(
        "SELECT pid FROM pg_stat_activity WHERE application_name = 'orvantis-guid' "
        "AND wait_event = 'SyncRep'");
    if (!pid.empty() || std::chrono::steady_clock::now() > give_up) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The standby never confirms the commit (its stream is stopped); someone
// cancels the wait. The server then says that the record is committed on the
// primary only: the run must not show it as stored.
TEST(PostgresqlReplicaTest, CancelledWaitForTheStandbyIsAFailure) {
  ReplicatedTable table;
  Sandbox sandbox;
  UseServer(sandbox, Replicas::Connection(table.db().name(), {Pair().primary_port()}), kUser,
            kUserPassword);
  RunResult run;
  {
    Stopped stream(Pair().WalSender());
    Child child(sandbox.GuidRun(kNoNo));
    std::string backend = WaitingBackend(table.db());
    ASSERT_NE(backend, "") << "the run never waited for the standby";
    table.db().Query("SELECT pg_cancel_backend(" + backend + ")");
    run = child.Wait();
  }
  EXPECT_EQ(ShownGuid(run), "");
  EXPECT_TRUE(Holds(run.out, "might not have been replicated to the standby.\n\n"));
}

// The primary's synchronous_standby_names, emptied by a reload the way an
// administrator or a cluster manager empties it (which releases every commit
// that waits for the standbys), and named again ('*') by Restore() or when
// the test ends, once the standby is synchronous again.
class StandbysUnnamed {
 public:
  StandbysUnnamed() { Set("ALTER SYSTEM RESET synchronous_standby_names"); }
  ~StandbysUnnamed() {
    try {
      Restore();
    } catch (const std::exception& failure) {
      ADD_FAILURE() << failure.what();
    }
  }
  StandbysUnnamed(const StandbysUnnamed&) = delete;
  StandbysUnnamed& operator=(const StandbysUnnamed&) = delete;

  void Restore() {
    if (restored_) return;
    restored_ = true;
    Set("ALTER SYSTEM SET synchronous_standby_names = '*'");
    Session primary(Pair().server(), Pair().primary_port(), "postgres");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (primary.Query("SELECT sync_state FROM pg_stat_replication") != "sync\n") {
      if (std::chrono::steady_clock::now() > give_up) throw std::runtime_error("no sync standby");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  static void Set(const std::string& sql) {
    Session primary(Pair().server(), Pair().primary_port(), "postgres");
    primary.Query(sql);
    primary.Query("SELECT pg_reload_conf()");
  }
  bool restored_ = false;
};

struct ReleaseCase {
  const char* name;
  bool record_found;  // the run confirms a record that it found; else it stores the first
  bool restored;      // the standby streams and is named again a second after the release
};

void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class StandbyReleaseTest : public testing::TestWithParam<ReleaseCase> {};

constexpr const char* kFoundHex = "00112233445566778899aabbccddeeff";

// While the run's commit waits for the synchronous standby (whose stream is
// stopped), the primary's synchronous_standby_names is emptied and reloaded:
// the server then answers the waiting COMMIT as a success, although no
// standby has the record. The run must not show it: it tries again within
// its deadline, and shows the record once the standby has it, or fails.
TEST_P(StandbyReleaseTest, CommitReleasedByAReloadIsNotAConfirmation) {
  const ReleaseCase& c = GetParam();
  ReplicatedTable table;
  if (c.record_found) {
    table.db().Execute(std::string("INSERT INTO scid VALUES (decode('") + kFoundHex + "', 'hex'))");
    Pair().AwaitReplay();
  }
  Sandbox sandbox;
  UseServer(sandbox, Replicas::Connection(table.db().name(), {Pair().primary_port()}), kUser,
            kUserPassword, "deadline = 6\n");
  RunResult run;
  const auto start = std::chrono::steady_clock::now();
  {
    std::optional<StandbysUnnamed> release;
    std::optional<Stopped> stream(std::in_place, Pair().WalSender());
    Child child(sandbox.GuidRun(kNoNo));
    ASSERT_NE(WaitingBackend(table.db()), "") << "the run never waited for the standby";
    release.emplace();
    if (c.restored) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      stream.reset();
      release->Restore();
    }
    run = child.Wait();
    stream.reset();
  }
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(seconds, 6 + kPastDeadline) << "the run outlived its deadline";
  std::string stored = table.Stored();
  if (c.restored) {
    std::string guid = ShownGuid(run);
    ASSERT_NE(guid, "") << run.out;
    EXPECT_EQ(Hex(ImageOf(guid)) + "\n", stored);
    Pair().AwaitReplay();
    EXPECT_EQ(QueryAsUser(Pair().standby_port(), table.db().name(),
                          "SELECT encode(data, 'hex') FROM scid") +
                  "\n",
              stored)
        << "the standby lacks the record shown";
  } else {
    EXPECT_EQ(ShownGuid(run), "") << run.out;
    EXPECT_TRUE(Holds(run.out, "No synchronous standby server confirmed the")) << run.out;
    EXPECT_TRUE(Holds(run.out, "the primary server names none")) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Releases, StandbyReleaseTest,
                         testing::Values(ReleaseCase{"FirstWriteThenNoStandby", false, false},
                                         ReleaseCase{"FirstWriteThenStandbyBack", false, true},
                                         ReleaseCase{"FoundRecordThenNoStandby", true, false},
                                         ReleaseCase{"FoundRecordThenStandbyBack", true, true}),
                         [](const testing::TestParamInfo<ReleaseCase>& info) {
                           return std::string(info.param.name);
                         });

struct RequiredCase {
  const char* name;
  const char* settings;
  bool record_found;
  const char* failure;  // "" when the run shows the GUID
};

// A primary that names no synchronous standby: its record is trusted unless
// the data source requires standbys.
TEST(PostgresqlReplicaTest, RequiredStandbysRefuseAPrimaryThatNamesNone) {
  const RequiredCase cases[] = {
      {"first write, optional", "", false, ""},
      {"found record, optional", "synchronous_standbys = optional\n", true, ""},
      {"first write, required", "synchronous_standbys = required\n", false,
       "No synchronous standby server confirmed the stored record: the primary server names none"},
      {"found record, required", "synchronous_standbys = required\n", true,
       "No synchronous standby server confirmed the stored record: the primary server names none"},
      {"unknown value", "synchronous_standbys = sometimes\n", true,
       "synchronous_standbys = sometimes; it takes 'required' or 'optional'"},
  };
  StandbysUnnamed unnamed;
  for (const RequiredCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReplicatedTable table;
    if (c.record_found) {
      table.db().Execute(std::string("INSERT INTO scid VALUES (decode('") + kFoundHex +
                         "', 'hex'))");
    }
    RunResult run =
        table.Run({Pair().primary_port()}, "", std::string("deadline = 3\n") + c.settings);
    EXPECT_FALSE(run.timed_out);
    if (*c.failure == '\0') {
      std::string guid = ShownGuid(run);
      ASSERT_NE(guid, "") << run.out;
      EXPECT_EQ(Hex(ImageOf(guid)) + "\n", table.Stored());
    } else {
      EXPECT_EQ(ShownGuid(run), "") << run.out;
      EXPECT_TRUE(Holds(run.out, c.failure));
    }
  }
}

// Another run's first write waits at its commit for the standby (whose stream
// is stopped), invisible to others until the standby confirms it: a later
// run's serializable write fails against it at every attempt, and at the
// deadline says what it met. Once the stream goes on, the first run shows its
// record.
TEST(PostgresqlReplicaTest, AWriteAgainstOneThatWaitsForTheStandbySaysWhy) {
  ReplicatedTable table;
  const std::string connection = Replicas::Connection(table.db().name(), {Pair().primary_port()});
  Sandbox first;
  Sandbox later;
  UseServer(first, connection, kUser, kUserPassword, "deadline = 30\n");
  UseServer(later, connection, kUser, kUserPassword, "deadline = 3\n");
  RunResult failed;
  std::optional<Child> waiting;
  {
    Stopped stream(Pair().WalSender());
    waiting.emplace(first.GuidRun(kNoNo));
    ASSERT_NE(WaitingBackend(table.db()), "") << "the first run never waited for the standby";
    failed = RunProgram(later.GuidRun(kNoNo));
  }
  RunResult stored = waiting->Wait();
  EXPECT_EQ(ShownGuid(failed), "");
  EXPECT_TRUE(Holds(failed.out,
                    "Another run's first write is still waiting for its synchronous standbys: "
                    "could not serialize access due to read/write dependencies among "
                    "transactions.\n"))
      << failed.out;
  std::string guid = ShownGuid(stored);
  ASSERT_NE(guid, "") << stored.out;
  EXPECT_EQ(table.Stored(), Hex(ImageOf(guid)) + "\n");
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

// With the synchronous standby down, the commit waits for it: the run gives up
// at its deadline (4 s here) and says why, instead of waiting for ever. The
// record stays on the primary alone, which shows it to the next run: that run
// does not show it either while no standby confirms it, and once the standby
// is back, a run shows it.
TEST(PostgresqlReplicaTest, FirstRunWithTheStandbyDownEndsWithAFailure) {
  ReplicatedTable table;
  const struct {
    const char* run;
    const char* failure;
  } runs[] = {
      {"first",
       "No synchronous standby server confirmed the new record within 4 seconds: "
       "canceling wait for synchronous replication"},
      {"next",
       "No synchronous standby server confirmed the stored record within 4 seconds: "
       "canceling wait for synchronous replication"},
  };
  {
    StandbyDown down;
    for (const auto& r : runs) {
      SCOPED_TRACE(r.run);
      const auto start = std::chrono::steady_clock::now();
      RunResult run = table.Run({Pair().primary_port()}, "", "deadline = 4\n");
      auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
              .count();
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(ShownGuid(run), "");
      EXPECT_TRUE(Holds(run.out, r.failure)) << run.out;
      EXPECT_LE(seconds, 4 + kPastDeadline) << "the run outlived its deadline";
    }
  }
  std::string stored = table.Stored();
  ASSERT_EQ(stored.size(), 33u) << "the first run's record stays on the primary";
  RunResult confirmed = table.Run({Pair().primary_port()}, "", "deadline = 30\n");
  EXPECT_EQ(Hex(ImageOf(ShownGuid(confirmed))) + "\n", stored) << confirmed.out;
}

}  // namespace
}  // namespace orvantis::test
