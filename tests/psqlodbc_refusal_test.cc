// SPDX-License-Identifier: MIT
// psqlODBC runs that meet a refusal that passes: a role at its connection
// limit, a restarted server still in recovery when the run starts. Each run
// waits within its deadline and shows the GUID. Restarts happen on a server
// of the test's own, never the one that other tests share.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "odbc_session.h"
#include "odbc_targets.h"
#include "postgresql_server.h"

namespace orvantis::test {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// `command` as the server's owner (the server refuses root).
void AsOwner(const std::string& command) {
  std::string line = getuid() == 0
                         ? "setpriv --reuid=postgres --regid=postgres --init-groups -- " + command
                         : command;
  if (std::system((line + " > /dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("failed: " + line);
  }
}

// A PostgreSQL server of this test alone, made by the fixture's script in a
// folder of its own; stopped and removed at the end.
class OwnServer {
 public:
  OwnServer() {
    char folder[] = "/tmp/orvantis-odbc-restart-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("no folder for the server's state");
    folder_ = folder;
    state_ = folder_ + "/state";
    Script("start");
    server_ = ReadServer(state_);
    dir_ = ReadStateFile(state_, "the test's server").at("dir");
  }
  ~OwnServer() {
    try {
      Script("stop");
    } catch (const std::exception&) {
      // Left to the machine's clean-up of /tmp.
    }
    std::filesystem::remove_all(folder_);
  }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  const PostgresqlServer& server() const { return server_; }
  // Stopped, and started again in recovery without hot standby: the server
  // answers every login with "the database system is not accepting
  // connections" until Promote().
  void RestartInRecovery() const {
    PgCtl("stop -m fast -w");
    AsOwner("touch " + server_.data_dir + "/standby.signal");
    PgCtl("start -W -l " + dir_ + "/server.log -o '-c listen_addresses=127.0.0.1 -p " +
          server_.port + " -k " + server_.socket_dir + " -c fsync=off -c hot_standby=off'");
    for (int i = 0; i < 200 && !Listening(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  void Promote() const { PgCtl("promote -w -t 60"); }

 private:
  void Script(const std::string& command) const {
    std::string line = std::string(ORVANTIS_PG_SERVER_SCRIPT) + " " + command + " " + state_;
    if (std::system((line + " > /dev/null").c_str()) != 0) {
      throw std::runtime_error("failed: " + line);
    }
  }
  bool Listening() const {
    return std::system((server_.bindir + "/pg_isready -q -h 127.0.0.1 -p " + server_.port +
                        " > /dev/null 2>&1")
                           .c_str()) != 512;  // 2: no answer
  }
  void PgCtl(const std::string& arguments) const {
    AsOwner(server_.bindir + "/pg_ctl -D " + server_.data_dir + " " + arguments);
  }

  std::string folder_;
  std::string state_;
  std::string dir_;
  PostgresqlServer server_;
};

// The data source "Orvantis" as a psqlODBC DSN of `db` on `server` as `user`.
void UsePsqlodbc(Sandbox& sandbox, const PostgresqlServer& server, const TestDatabase& db,
                 const std::string& user, int deadline) {
  PrepareOdbc(sandbox);
  WriteOdbcDsn(sandbox, "psqlodbc",
               std::string("Driver = ") + kPostgresqlDriver +
                   "\nServername = 127.0.0.1\nPort = " + server.port + "\nDatabase = " + db.name() +
                   "\nUsername = " + user + "\nPassword = " + kOdbcUserPassword + "\n");
  sandbox.WriteDataSources(
      "[Orvantis]\ntype = ODBC\ndsn = psqlodbc\ndeadline = " + std::to_string(deadline) + "\n");
}

void MakeFilledTable(const TestDatabase& db, const std::string& user) {
  db.Execute("CREATE TABLE scid (\"Data\" bytea, slot int PRIMARY KEY DEFAULT 1)");
  db.Execute("INSERT INTO scid (\"Data\") VALUES ('\\x" + std::string(kOnesHex) + "'::bytea)");
  db.Execute("GRANT SELECT, INSERT ON scid TO " + user);
}

// A role of its own at its CONNECTION LIMIT, whose other session ends after
// 3 s: the run waits for the slot within its deadline and shows the GUID.
TEST(PsqlodbcRefusalTest, ARoleAtItsConnectionLimitIsWaitedFor) {
  TestDatabase db;
  const std::string role = "limited_" + db.name();
  db.Execute("CREATE ROLE " + role + " LOGIN CONNECTION LIMIT 1 PASSWORD '" + kOdbcUserPassword +
             "'");
  MakeFilledTable(db, role);
  Sandbox sandbox;
  UsePsqlodbc(sandbox, Server(), db, role, 8);
  auto holder = std::make_unique<OdbcSession>(
      std::string("DRIVER={") + kPostgresqlDriver + "};SERVER=127.0.0.1;PORT=" + Server().port +
      ";DATABASE=" + db.name() + ";UID=" + role + ";PWD=" + kOdbcUserPassword);
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    holder.reset();
  });
  const auto start = Clock::now();
  RunResult result = sandbox.RunGuid("");
  const double seconds = SecondsSince(start);
  release.join();
  ::testing::Test::RecordProperty("seconds_ms", static_cast<int>(seconds * 1000));
  std::fprintf(stderr, "role at its limit: %.2f s: %s\n", seconds, result.out.c_str());
  EXPECT_EQ(result.out, NoNoDialogue(kOnesText)) << result.err;
  EXPECT_GE(seconds, 2.9) << "the run never met the limit";
  db.Execute("DROP OWNED BY " + role + "; DROP ROLE " + role);
}

struct RestartCase {
  const char* name;
  bool filled;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

std::string RestartCaseName(const ::testing::TestParamInfo<RestartCase>& info) {
  return info.param.name;
}

class PsqlodbcRestartTest : public ::testing::TestWithParam<RestartCase> {};

// The server was restarted and is still in recovery when the run starts: it
// answers that it accepts no connections yet, and is ready 2 s later. The run
// connects again within its deadline of 10 s and shows the GUID that the table
// holds, or the one that it stored.
TEST_P(PsqlodbcRestartTest, TheRunConnectsAgainAndShowsTheGuid) {
  const RestartCase& c = GetParam();
  OwnServer own;
  TestDatabase db(own.server());
  if (c.filled) {
    MakeFilledTable(db, kUser);
  } else {
    db.Execute("CREATE TABLE scid (\"Data\" bytea, slot int PRIMARY KEY DEFAULT 1)");
    db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  }
  Sandbox sandbox;
  UsePsqlodbc(sandbox, own.server(), db, kUser, 10);
  own.RestartInRecovery();
  const auto start = Clock::now();
  Child run(sandbox.GuidRun(""));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  own.Promote();
  RunResult result = run.Wait();
  const double seconds = SecondsSince(start);
  ::testing::Test::RecordProperty("seconds_ms", static_cast<int>(seconds * 1000));
  std::fprintf(stderr, "%s: %.2f s: %s\n", c.name, seconds, result.out.c_str());
  const std::string guid = ShownGuid(result);
  ASSERT_NE(guid, "") << result.out << result.err;
  EXPECT_GE(seconds, 1.9) << "the run never met the server in recovery";
  if (c.filled) {
    EXPECT_EQ(guid, kOnesText);
  }
  EXPECT_EQ(db.Query("SELECT encode(\"Data\", 'hex') FROM scid"), Hex(ImageOf(guid)) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Restarts, PsqlodbcRestartTest,
                         ::testing::Values(RestartCase{"in_recovery_filled", true},
                                           RestartCase{"in_recovery_empty", false}),
                         RestartCaseName);

}  // namespace
}  // namespace orvantis::test
