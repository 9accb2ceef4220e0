// SPDX-License-Identifier: MIT
// Runs against a Patroni cluster whose leader dies: through HAProxy, which
// sends each connection to the leader, and through a connection that lists
// the three nodes and asks for a read-write session; each on the table with
// the one-record key and on one without. Whatever the failover, every run
// shows the GUID that survives on the new leader, or at least none that is
// lost with the old one.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "patroni_cluster.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

const PatroniCluster& Cluster() {
  static const PatroniCluster cluster(ORVANTIS_PATRONI_STATE);
  return cluster;
}

// Where a run's connection goes, and the table it finds there.
struct Target {
  const char* name;
  bool through_haproxy;  // else: the three nodes, the leader first
  bool keyed;
};

constexpr Target kTargets[] = {
    {"HAProxy, keyed table", true, true},
    {"HAProxy, keyless table", true, false},
    {"three nodes, keyed table", false, true},
    {"three nodes, keyless table", false, false},
};

constexpr int kCrowd = 20;

// The 16 bytes, in hexadecimal, of the GUID that a --print run printed; ""
// when it printed none.
std::string PrintedImage(const RunResult& run) {
  const std::string& out = run.out;
  if (out.size() != 39 || out.front() != '{' || out[37] != '}' || out.back() != '\n') return "";
  return Hex(ImageOf(out.substr(0, 38)));
}

// A target's empty table scid, in a database of its own, and --print runs of
// the program against it. The node list starts with the leader's port: the
// run meets the failover on the first node that it tries.
class TargetRuns {
 public:
  TargetRuns(const Target& target, const std::string& leader_port, int deadline = 0)
      : target_(target),
        database_(std::string(target.through_haproxy ? "haproxy" : "nodes") +
                  (target.keyed ? "_keyed" : "_keyless")) {
    Cluster().Do("table", {database_, target.keyed ? "keyed" : "keyless"});
    UseServer(sandbox_,
              target.through_haproxy ? Cluster().HaproxyConnection(database_)
                                     : Cluster().NodesConnection(database_, leader_port),
              Cluster().user(), Cluster().user_password());
    if (deadline > 0) {
      // The runs' bound for all their waits, where the test needs a short one.
      sandbox_.WriteDataSources(ReadFile(sandbox_.DataSourceFile()) +
                                "deadline = " + std::to_string(deadline) + "\n");
    }
  }
  TargetRuns(const TargetRuns&) = delete;
  TargetRuns& operator=(const TargetRuns&) = delete;

  const Target& target() const { return target_; }
  const std::string& database() const { return database_; }

  // Starts `count` runs at once.
  void Start(int count) {
    for (int i = 0; i < count; ++i) {
      RunOptions options = sandbox_.GuidRun("");
      options.argv.push_back("--print");
      options.timeout_seconds = 180;  // a hang guard: a run bounds its own waits
      children_.emplace_back(options);
    }
  }
  // The runs started since the last call, once they have ended.
  std::vector<RunResult> Wait() {
    std::vector<RunResult> runs;
    for (Child& child : children_) runs.push_back(child.Wait());
    children_.clear();
    return runs;
  }
  // The records of the table on the leader (through HAProxy), in hexadecimal,
  // one a line.
  std::string Stored() const {
    return SuperuserQuery(database_, "SELECT encode(\"Data\", 'hex') FROM scid",
                          Cluster().server());
  }

 private:
  const Target& target_;
  std::string database_;
  Sandbox sandbox_;
  std::vector<Child> children_;
};

using Targets = std::vector<std::unique_ptr<TargetRuns>>;

Targets MakeTargets(const std::string& leader_port, int deadline = 0) {
  Targets targets;
  for (const Target& target : kTargets) {
    targets.push_back(std::make_unique<TargetRuns>(target, leader_port, deadline));
  }
  return targets;
}

// What `runs` showed against the record `stored` (hexadecimal): the runs
// that failed and those that printed another GUID, a few of each.
::testing::AssertionResult ShowOnly(const std::vector<RunResult>& runs, const std::string& stored,
                                    bool every_run_shows_it) {
  int failed = 0, lost = 0;
  std::set<std::string> failures, lost_guids;
  for (const RunResult& run : runs) {
    std::string shown = PrintedImage(run);
    if (shown.empty() || run.exit_code != 0) {
      ++failed;
      if (failures.size() < 3) {
        failures.insert("exit " + std::to_string(run.exit_code) +
                        (run.timed_out ? " (timed out)" : "") + ": " + run.out + run.err);
      }
    } else if (shown != stored) {
      ++lost;
      lost_guids.insert(run.out);
    }
  }
  if (lost == 0 && (failed == 0 || !every_run_shows_it)) return ::testing::AssertionSuccess();
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  result << runs.size() << " runs; the new leader holds \"" << stored << "\"";
  if (lost > 0) result << "\n" << lost << " showed a GUID that was lost:";
  for (const std::string& guid : lost_guids) result << " " << guid.substr(0, 38);
  if (failed > 0) result << "\n" << failed << " failed" << (every_run_shows_it ? "" : " (allowed)");
  for (const std::string& failure : failures) result << "\n  " << failure;
  return result;
}

class PatroniTest : public ::testing::Test {
 protected:
  // Each test starts on three healthy nodes, whatever the last one left.
  void SetUp() override { Cluster().Do("restore"); }
};

// SIGSTOP to the leader's WAL senders for as long as it lives: the standbys
// get nothing, and no commit is confirmed.
class StreamsStopped {
 public:
  explicit StreamsStopped(const std::string& leader_port) {
    Session leader(Cluster().server(), leader_port, "postgres");
    std::istringstream pids(leader.Query("SELECT pid FROM pg_stat_replication"));
    for (int pid; pids >> pid;) {
      kill(pid, SIGSTOP);
      pids_.push_back(pid);
    }
  }
  ~StreamsStopped() {
    for (int pid : pids_) kill(pid, SIGCONT);
  }
  StreamsStopped(const StreamsStopped&) = delete;
  StreamsStopped& operator=(const StreamsStopped&) = delete;
  int count() const { return static_cast<int>(pids_.size()); }

 private:
  std::vector<int> pids_;
};

// Waits until at least `count` sessions of the program on the leader match
// `condition` (on pg_stat_activity).
void AwaitSessions(const std::string& leader_port, const std::string& condition, int count) {
  Session leader(Cluster().server(), leader_port, "postgres");
  const std::string sql = "SELECT count(*) >= " + std::to_string(count) +
                          " FROM pg_stat_activity WHERE application_name = 'orvantis-guid' AND " +
                          condition;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (leader.Query(sql) != "t\n") {
    if (std::chrono::steady_clock::now() > give_up) {
      throw std::runtime_error("the runs never got to: " + condition);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Where the crowd of first runs is when the leader dies.
enum class Crowd {
  kOnRead,    // each run waits for a lock that the test holds on its table
  kAtCommit,  // the first commit waits for the standby, whose stream is stopped
  kOnceLed,   // not started yet: it starts once the new leader leads
};

// Starts the crowd on each target and holds it where `crowd` says, until the
// object ends.
class HeldCrowd {
 public:
  HeldCrowd(Crowd crowd, const std::string& leader_port, Targets& targets) {
    if (crowd == Crowd::kOnRead) {
      for (auto& target : targets) {
        locks_.push_back(
            std::make_unique<Session>(Cluster().server(), leader_port, target->database()));
        locks_.back()->Query("BEGIN; LOCK TABLE scid IN ACCESS EXCLUSIVE MODE");
      }
    } else {
      streams_ = std::make_unique<StreamsStopped>(leader_port);
    }
    for (auto& target : targets) target->Start(kCrowd);
    if (crowd == Crowd::kOnRead) {
      AwaitSessions(leader_port, "wait_event_type = 'Lock'",
                    static_cast<int>(targets.size()) * kCrowd);
    } else {
      AwaitSessions(leader_port, "wait_event = 'SyncRep'", 1);
    }
  }

 private:
  std::vector<std::unique_ptr<Session>> locks_;
  std::unique_ptr<StreamsStopped> streams_;
};

struct FailoverCase {
  const char* name;
  const char* kill;  // kill-leader's argument
  Crowd crowd;
  // Else runs may fail: the old leader runs on beside the new one.
  bool every_run_shows_it;
  // The runs' bound for their waits, where the case needs a short one (0: the
  // program's own).
  int deadline;
};

void PrintTo(const FailoverCase& c, std::ostream* out) { *out << c.name; }

class PatroniFailoverTest : public PatroniTest,
                            public ::testing::WithParamInterface<FailoverCase> {};

// Starts one run against each target every second until the future is ready.
void RunEachSecondUntil(const std::future<void>& done, Targets& targets) {
  while (done.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
    for (auto& target : targets) target->Start(1);
  }
}

// A crowd of first runs on each empty table as the leader dies, and one run a
// second until the new leader leads: every run shows the GUID that the new
// leader holds. Or the crowd once the new leader leads while the old one,
// whose Patroni was killed, still runs as a primary: no run shows a GUID that
// is not the new leader's.
TEST_P(PatroniFailoverTest, RunsShowTheGuidThatSurvives) {
  const FailoverCase& c = GetParam();
  const std::string leader_port = Cluster().LeaderPort();
  Targets targets = MakeTargets(leader_port, c.deadline);
  if (c.crowd == Crowd::kOnceLed) {
    Cluster().Do("kill-leader", {c.kill});
  } else {
    HeldCrowd held(c.crowd, leader_port, targets);
    Cluster().Do("kill-leader", {c.kill});
  }
  std::future<void> new_leader =
      std::async(std::launch::async, [] { Cluster().Do("await-leader"); });
  if (c.crowd != Crowd::kOnceLed) RunEachSecondUntil(new_leader, targets);
  new_leader.get();
  if (c.crowd == Crowd::kOnceLed) {
    for (auto& target : targets) target->Start(kCrowd);
  }
  for (auto& target : targets) {
    SCOPED_TRACE(target->target().name);
    std::vector<RunResult> runs = target->Wait();
    std::string stored = target->Stored();
    if (c.every_run_shows_it) {
      EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 1) << stored;
    } else {
      EXPECT_LE(std::count(stored.begin(), stored.end(), '\n'), 1) << stored;
    }
    EXPECT_TRUE(ShowOnly(runs, stored.substr(0, stored.find('\n')), c.every_run_shows_it));
  }
}

// With Patroni killed alone (no watchdog), the old leader runs on as a
// primary whose standbys have gone to the new one: a run that the node list
// sends there can have nothing confirmed, and fails at its deadline rather
// than show a GUID that the cluster may lose (HAProxy, which asks Patroni,
// sends no run there). The crowd that starts once the new leader leads finds
// the old one too. The short deadline ends those waits, which the test need
// not sit through.
const FailoverCase kFailoverCases[] = {
    {"MachineCrashOnRead", "crash", Crowd::kOnRead, true, 0},
    {"MachineCrashAtCommit", "crash", Crowd::kAtCommit, true, 0},
    {"PostmasterKilled", "postmaster", Crowd::kOnRead, true, 0},
    {"PatroniKilled", "patroni", Crowd::kOnRead, false, 10},
    {"PatroniKilledCrowdAfter", "patroni", Crowd::kOnceLed, false, 10},
};

INSTANTIATE_TEST_SUITE_P(Leader, PatroniFailoverTest, ::testing::ValuesIn(kFailoverCases),
                         [](const ::testing::TestParamInfo<FailoverCase>& info) {
                           return std::string(info.param.name);
                         });

// Waits until the leader's synchronous standby has flushed all that the
// leader wrote.
void AwaitConfirmed(const std::string& leader_port) {
  Session leader(Cluster().server(), leader_port, "postgres");
  std::string lsn = leader.Query("SELECT pg_current_wal_lsn()");
  lsn.pop_back();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (leader.Query("SELECT count(*) FROM pg_stat_replication WHERE sync_state = 'sync' "
                      "AND flush_lsn >= '" +
                      lsn + "'") != "1\n") {
    if (std::chrono::steady_clock::now() > give_up) {
      throw std::runtime_error("no synchronous standby flushed up to " + lsn);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

constexpr int kShortDeadline = 5;

// One run against each target, all at once.
std::vector<RunResult> RunOnEach(Targets& targets) {
  for (auto& target : targets) target->Start(1);
  std::vector<RunResult> runs;
  for (auto& target : targets) runs.push_back(target->Wait().front());
  return runs;
}

// The first run's commit is never confirmed (the streams are stopped): it
// gives up at its deadline with the server's warning, and leaves its record
// on the leader alone. The next run must not show that record while no
// standby has it; once one has it, a run shows it.
TEST_F(PatroniTest, ARecordThatNoStandbyConfirmedIsNotShown) {
  const std::string leader_port = Cluster().LeaderPort();
  Targets targets = MakeTargets(leader_port, kShortDeadline);
  std::vector<std::string> stored;
  {
    StreamsStopped streams(leader_port);
    ASSERT_EQ(streams.count(), 2);
    std::vector<RunResult> firsts = RunOnEach(targets);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      SCOPED_TRACE(targets[i]->target().name);
      EXPECT_EQ(firsts[i].out, "");
      EXPECT_NE(firsts[i].err.find("might not have been replicated"), std::string::npos)
          << firsts[i].err;
      stored.push_back(targets[i]->Stored());
      EXPECT_EQ(std::count(stored[i].begin(), stored[i].end(), '\n'), 1) << stored[i];
    }
    std::vector<RunResult> nexts = RunOnEach(targets);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      SCOPED_TRACE(targets[i]->target().name);
      EXPECT_EQ(PrintedImage(nexts[i]), "") << nexts[i].out;
    }
  }
  AwaitConfirmed(leader_port);
  std::vector<RunResult> lasts = RunOnEach(targets);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(targets[i]->target().name);
    if (stored[i].empty()) continue;
    EXPECT_EQ(PrintedImage(lasts[i]) + "\n", stored[i]) << lasts[i].out << lasts[i].err;
  }
}

}  // namespace
}  // namespace orvantis::test
