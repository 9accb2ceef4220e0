// SPDX-License-Identifier: MIT
// `orvantis-datasource check` on a PostgreSQL data source, against a real
// server: each problem that makes a run fail or show the null GUID, a sound
// table, and nothing written.

#include <gtest/gtest.h>

#include <string>

#include "datasource_check.h"
#include "postgresql_server.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

struct ServerCheckCase {
  const char* id;
  const char* sql;      // makes the table, as the superuser; none for an absent table
  const char* grant;    // what the program's role may do on it
  int status;           // the check's exit status, and what a run then gives with --print
  const char* failing;  // the first step that fails; "" for none
  int run_status;
};

const ServerCheckCase kCases[] = {
    {"SoundEmptyTable", "CREATE TABLE scid (\"Data\" bytea)", "SELECT, INSERT", 0, "", 0},
    {"StoredGuid",
     "CREATE TABLE scid (\"Data\" bytea); "
     "INSERT INTO scid VALUES ('\\x000102030405060708090a0b0c0d0e0f')",
     "SELECT", 0, "", 0},
    {"AbsentTable", nullptr, "", 3, "table", 3},
    {"DataOfTypeText", "CREATE TABLE scid (\"Data\" text)", "SELECT, INSERT", 5, "field Data", 1},
    {"NoInsertOnTheEmptyTable", "CREATE TABLE scid (\"Data\" bytea)", "SELECT", 5, "write", 1},
    {"RequiredFieldLeftBlank", "CREATE TABLE scid (\"Data\" bytea, owner text NOT NULL)",
     "SELECT, INSERT", 5, "other fields", 1},
};

class ServerCheckTest : public testing::TestWithParam<ServerCheckCase> {};

TEST_P(ServerCheckTest, SaysWhatARunWouldMeetAndWritesNothing) {
  const ServerCheckCase& c = GetParam();
  TestDatabase db;
  if (c.sql != nullptr) {
    db.Execute(c.sql);
    db.Execute(std::string("GRANT ") + c.grant + " ON scid TO " + kUser);
  }
  auto contents = [&] {
    return c.sql != nullptr ? db.Query("SELECT count(*) FROM scid") : std::string();
  };
  std::string before = contents();
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);

  bool parsed = false;
  CheckOutcome check = RunCheck(sandbox.GuidRun(""), &parsed);
  ASSERT_TRUE(parsed) << check.output;
  EXPECT_EQ(check.exit_code, c.status) << check.output;
  EXPECT_EQ(check.status, c.status) << check.steps;
  EXPECT_EQ(check.failing, c.failing) << check.steps;
  EXPECT_EQ(contents(), before);

  RunOptions run = sandbox.GuidRun("");
  run.argv = {BinDir() + "/orvantis-guid", "--print"};
  RunResult printed = RunProgram(run);
  EXPECT_EQ(printed.exit_code, c.run_status) << printed.out << printed.err;
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, ServerCheckTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ServerCheckCase>& info) {
                           return info.param.id;
                         });

// A server that is not there is reported as it answers now, within the
// check's short bound, not after the data source's deadline.
TEST(ServerCheckTest, AServerThatIsNotThereIsReportedAtOnce) {
  Sandbox sandbox;
  UseServer(sandbox, "host=127.0.0.1 port=" + UnusedPort() + " dbname=none", kUser, kUserPassword,
            "deadline = 60\n");
  bool parsed = false;
  RunOptions options = sandbox.GuidRun("");
  options.timeout_seconds = 30;  // far below the data source's deadline
  CheckOutcome check = RunCheck(options, &parsed);
  ASSERT_TRUE(parsed) << check.output;
  EXPECT_EQ(check.exit_code, 4) << check.output;
  EXPECT_EQ(check.failing, "connection") << check.steps;
}

}  // namespace
}  // namespace orvantis::test
