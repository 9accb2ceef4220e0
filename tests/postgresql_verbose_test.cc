// SPDX-License-Identifier: MIT
// --verbose on a PostgreSQL data source: the trace names each host tried and
// what it answered, the one that served, each retry with its reason and
// pause; standard output stays as without it, and a password typed at the
// login prompt never appears.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "postgresql_server.h"
#include "pseudo_terminal.h"
#include "trace_steps.h"

namespace orvantis::test {
namespace {

constexpr const char* kNoNo = "n\nn\n\n";

// Whether some step matches `pattern` (whole).
bool Traced(const std::vector<std::string>& steps, const std::string& pattern) {
  const std::regex wanted(pattern);
  for (const std::string& step : steps) {
    if (std::regex_match(step, wanted)) return true;
  }
  return false;
}

RunOptions VerboseRun(const Sandbox& sandbox, const std::string& input) {
  RunOptions options = sandbox.GuidRun(input);
  options.argv.push_back("--verbose");
  return options;
}

void MakeStoredTable(const TestDatabase& db) {
  db.Execute("CREATE TABLE scid (\"Data\" bytea)");
  db.Execute("INSERT INTO scid VALUES ('\\x000102030405060708090a0b0c0d0e0f')");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
}

// A stored GUID in a database that takes no connection of the program's role
// for now: a refusal that passes (SQLSTATE 53300), for as long as it is full.
struct FullDatabase {
  explicit FullDatabase(const std::string& settings) {
    MakeStoredTable(db);
    db.Execute("ALTER DATABASE " + db.name() + " CONNECTION LIMIT 0");
    UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword, settings);
  }
  void Open() const { db.Execute("ALTER DATABASE " + db.name() + " CONNECTION LIMIT -1"); }

  TestDatabase db;
  Sandbox sandbox;
};

// Of the hosts that a connection lists, the trace names each that was tried,
// what it answered, and the one that served the run.
TEST(PostgresqlVerboseTest, TheHostThatServedIsNamed) {
  TestDatabase db;
  MakeStoredTable(db);
  const std::string down = UnusedPort();
  const std::string up = Server().port;
  struct Case {
    const char* name;
    std::string ports;
    std::vector<std::string> steps;  // patterns, in the trace in this order
  };
  const Case cases[] = {
      {"one host", up, {"host 127\\.0\\.0\\.1, port " + up + ": open, the primary"}},
      {"the first of two down",
       down + "," + up,
       {"host 127\\.0\\.0\\.1, port " + down + ": refused: .*",
        "host 127\\.0\\.0\\.1, port " + up + ": open, the primary"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    UseServer(sandbox,
              "host=" +
                  std::string(c.ports.find(',') == std::string::npos ? "127.0.0.1"
                                                                     : "127.0.0.1,127.0.0.1") +
                  " port=" + c.ports + " dbname=" + db.name(),
              kUser, kUserPassword, "deadline = 10\n");
    const RunResult plain = sandbox.RunGuid(kNoNo);
    const RunResult traced = RunProgram(VerboseRun(sandbox, kNoNo));
    EXPECT_EQ(traced.out, plain.out);
    EXPECT_EQ(traced.out, NoNoDialogue(kCountingText));
    const std::vector<std::string> steps = TracedSteps(traced.err);
    std::size_t next = 0;
    for (const std::string& pattern : c.steps) {
      const std::regex wanted(pattern);
      while (next < steps.size() && !std::regex_match(steps[next], wanted)) ++next;
      EXPECT_LT(next, steps.size()) << "no step, in order, like " << pattern << "\n" << traced.err;
      if (next < steps.size()) ++next;
    }
    EXPECT_TRUE(Traced(steps,
                       "type POSTGRESQL: module .*/engine-postgresql\\.so; deadline 10 "
                       "seconds"))
        << traced.err;
    EXPECT_TRUE(Traced(steps, "outcome: the GUID of the first record")) << traced.err;
  }
}

// A database that takes no connection for now refuses with a code that
// passes: the trace shows each retry with its reason and pause, the wait, and
// the host that served once the database takes connections again; with
// --print too, where the deadline ends the wait.
TEST(PostgresqlVerboseTest, ARetryIsTracedWithItsReasonAndPause) {
  const FullDatabase full("deadline = 15\n");
  const Sandbox& sandbox = full.sandbox;
  const std::string retry =
      "attempt \\d+ failed for now: .*too many connections for database .*"
      "; trying again after a pause of \\d+ ms \\(\\d+\\.\\d{3} s left\\)";

  RunOptions print = VerboseRun(sandbox, "");
  print.argv.insert(print.argv.end(), {"--print", "--deadline=1.5"});
  const RunResult ended = RunProgram(print);
  EXPECT_EQ(ended.exit_code, 4) << ended.err;
  EXPECT_EQ(ended.out, "");
  const std::vector<std::string> ended_steps = TracedSteps(ended.err);
  EXPECT_TRUE(Traced(ended_steps, retry)) << ended.err;
  EXPECT_TRUE(Traced(ended_steps, "outcome: failed: .*too many connections for database.*"))
      << ended.err;
  EXPECT_TRUE(Traced(ended_steps, "type POSTGRESQL: .*; deadline 1\\.5 seconds \\(--deadline\\)"))
      << ended.err;

  Child child(VerboseRun(sandbox, kNoNo));
  // Past the second after which a wait is told, on a loaded machine too.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  full.Open();
  const RunResult served = child.Wait();
  EXPECT_EQ(served.out, NoNoDialogue(kCountingText));
  const std::vector<std::string> steps = TracedSteps(served.err);
  EXPECT_TRUE(Traced(steps, retry)) << served.err;
  EXPECT_TRUE(Traced(steps, "waiting: .*too many connections for database.*")) << served.err;
  EXPECT_TRUE(Traced(steps, "host 127\\.0\\.0\\.1, port " + Server().port + ": open, the primary"))
      << served.err;
  EXPECT_TRUE(Traced(steps, "the wait is over .*")) << served.err;
}

// On a terminal, the trace's lines and the waiting line share standard error:
// each trace line starts a row of its own, and no waiting line is left behind.
TEST(PostgresqlVerboseTest, TheTraceAndTheWaitingLineShareATerminal) {
  const FullDatabase full("deadline = 2.5\n");
  const Sandbox& sandbox = full.sandbox;
  PseudoTerminal tty;
  constexpr std::size_t kColumns = 80;
  tty.SetWindowSize(24, kColumns);
  RunOptions options = VerboseRun(sandbox, "");
  options.argv.push_back("--print");
  options.err = Stream{Stream::kFile, "", ttyname(tty.slave())};
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exit_code, 4);
  const std::string& screen = tty.Output();
  ASSERT_NE(screen.find("Waiting for the database server: "), std::string::npos) << screen;
  bool traced = false;
  for (const std::string& row : ScreenRows(screen, kColumns)) {
    EXPECT_EQ(row.find("Waiting for the database server"), std::string::npos)
        << "a waiting line left behind: " << row;
    const std::size_t at = row.find("orvantis-guid: ");
    if (at != std::string::npos) traced = true;
    EXPECT_TRUE(at == std::string::npos || at == 0) << "a trace line after another text: " << row;
  }
  EXPECT_TRUE(traced) << screen;
}

// The password typed at the login prompt is in no step of the trace, nor
// anywhere on standard error or output.
TEST(PostgresqlVerboseTest, ThePasswordTypedAtTheLoginPromptIsNeverTraced) {
  TestDatabase db;
  MakeStoredTable(db);
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, "");  // no ~/.pgpass: the server must ask
  PseudoTerminal tty;
  RunOptions options = VerboseRun(sandbox, kNoNo);
  tty.Attach(&options);
  Child child(options);
  ASSERT_TRUE(tty.WaitFor("Password: ")) << tty.Output();
  tty.Send(std::string(kUserPassword) + "\r");
  const RunResult run = child.Wait();
  EXPECT_EQ(run.out, NoNoDialogue(kCountingText));
  const std::vector<std::string> steps = TracedSteps(run.err);
  EXPECT_TRUE(Traced(steps, "host 127\\.0\\.0\\.1, port \\d+: asks for a password")) << run.err;
  EXPECT_TRUE(Traced(steps, "host 127\\.0\\.0\\.1, port \\d+: open, the primary")) << run.err;
  EXPECT_EQ(run.err.find(kUserPassword), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find(kUserPassword), std::string::npos);
  EXPECT_EQ(tty.Output().find(kUserPassword), std::string::npos) << "echoed";
}

}  // namespace
}  // namespace orvantis::test
