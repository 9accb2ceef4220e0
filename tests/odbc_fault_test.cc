// SPDX-License-Identifier: MIT
// ODBC runs against servers that misbehave, through a proxy on loopback: a
// server silent at each step ends the run by its deadline with a failure that
// says what it waited for, and never with a record that was not confirmed; a
// slow one ends it by its deadline too, with nothing stored unseen; a
// commit whose answer is cut off is looked for again and shown; a user at its
// connection limit is waited for.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>

#include "mariadb_server.h"
#include "odbc_session.h"
#include "odbc_targets.h"
#include "past_deadline.h"
#include "tcp_fault_proxy.h"

namespace orvantis::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::regex kGuidShown("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The keyed table that holds one record at most, empty or with the ones.
void MakeTable(OdbcTarget& target, bool filled) {
  target.Execute(
      "CREATE TABLE scid (Data {bin}, Slot INT NOT NULL DEFAULT 1 PRIMARY KEY CHECK (Slot = 1))");
  if (filled) target.Execute("INSERT INTO scid (Data) VALUES ({ones})");
  target.Grant("SELECT, INSERT");
}

struct SilentCase {
  const char* name;
  OdbcDriver driver;
  const char* silent_after;  // the client's bytes after which the server says nothing
  bool filled;
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

std::string SilentCaseName(const ::testing::TestParamInfo<SilentCase>& info) {
  return info.param.name;
}

class OdbcSilentServerTest : public ::testing::TestWithParam<SilentCase> {};

// The run ends within its deadline of 3 s (and the allowance of a run's start
// and end) with a failure, whatever the driver does with a server that says
// nothing: never a GUID, which no commit confirmed, and nothing stored.
TEST_P(OdbcSilentServerTest, EndsByTheDeadlineWithoutARecordShown) {
  const SilentCase& c = GetParam();
  auto target = OdbcTarget::Make(c.driver);
  MakeTable(*target, c.filled);
  const std::string before = target->TableText();
  RunResult result;
  double seconds = 0;
  {
    TcpFaultProxy proxy(target->ServerPort(), TcpFaultProxy::Faults{c.silent_after});
    target->UseDsnThrough(proxy.port(), "orvantis_test", kOdbcUserPassword, "deadline = 3\n");
    const auto start = Clock::now();
    result = target->RunGuid();
    seconds = SecondsSince(start);
    EXPECT_GE(proxy.faults_met(), 1) << "the server was never silent";
  }
  ::testing::Test::RecordProperty("seconds_ms", static_cast<int>(seconds * 1000));
  std::fprintf(stderr, "%s: %.2f s: %s\n", c.name, seconds, result.out.c_str());
  EXPECT_FALSE(result.timed_out);
  EXPECT_LE(seconds, 3 + kPastDeadline) << "the run outlived its deadline";
  EXPECT_FALSE(std::regex_search(result.out, kGuidShown)) << result.out;
  EXPECT_NE(result.out.find("Press 'Enter'"), std::string::npos) << result.out;
  EXPECT_EQ(target->TableText(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OdbcSilentServerTest,
    ::testing::Values(
        SilentCase{"psqlodbc_at_connect", OdbcDriver::kPostgresql, "", false},
        SilentCase{"mariadb_at_connect", OdbcDriver::kMariadb, "", false},
        SilentCase{"psqlodbc_at_the_read", OdbcDriver::kPostgresql, "scid", true},
        SilentCase{"mariadb_at_the_read", OdbcDriver::kMariadb, "scid", true},
        SilentCase{"psqlodbc_at_the_first_writes_commit", OdbcDriver::kPostgresql, "COMMIT", false},
        SilentCase{"mariadb_at_the_first_writes_commit", OdbcDriver::kMariadb, "COMMIT", false}),
    SilentCaseName);

struct SlowCase {
  const char* name;
  OdbcDriver driver;
  int deadline;            // seconds
  const char* stored_hex;  // the query that gives the stored GUID's bytes as hexadecimal digits
};

void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

std::string SlowCaseName(const ::testing::TestParamInfo<SlowCase>& info) { return info.param.name; }

class OdbcSlowServerTest : public ::testing::TestWithParam<SlowCase> {};

// Every answer of the server comes 0.5 s late, so that a run needs longer
// than its deadline for the first record: it ends by its deadline (and the
// allowance of a run's start and end), and a record is in the table only if
// the run showed it: a first write committed after the deadline would be
// stored unseen.
TEST_P(OdbcSlowServerTest, EndsByTheDeadlineAndStoresNothingUnseen) {
  const SlowCase& c = GetParam();
  auto target = OdbcTarget::Make(c.driver);
  MakeTable(*target, false);
  TcpFaultProxy::Faults faults;
  faults.answer_delay = std::chrono::milliseconds(500);
  RunResult result;
  double seconds = 0;
  {
    TcpFaultProxy proxy(target->ServerPort(), faults);
    target->UseDsnThrough(proxy.port(), "orvantis_test", kOdbcUserPassword,
                          "deadline = " + std::to_string(c.deadline) + "\n");
    const auto start = Clock::now();
    result = target->RunGuid();
    seconds = SecondsSince(start);
    EXPECT_GE(proxy.faults_met(), 1) << "no answer was late";
  }
  const std::string stored = target->Query(c.stored_hex);
  const std::string guid = ShownGuid(result);
  ::testing::Test::RecordProperty("seconds_ms", static_cast<int>(seconds * 1000));
  std::fprintf(stderr, "%s: %.2f s: %s\n", c.name, seconds, result.out.c_str());
  EXPECT_FALSE(result.timed_out);
  EXPECT_LE(seconds, c.deadline + kPastDeadline) << "the run outlived its deadline";
  if (guid.empty()) {
    EXPECT_EQ(stored, "") << "stored, never shown: " << result.out;
    EXPECT_NE(result.out.find("Press 'Enter'"), std::string::npos) << result.out;
  } else {
    EXPECT_EQ(stored, Hex(ImageOf(guid)) + "\n") << result.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcSlowServerTest,
                         ::testing::Values(SlowCase{"psqlodbc_3_seconds", OdbcDriver::kPostgresql,
                                                    3, "SELECT encode(data, 'hex') FROM scid"},
                                           SlowCase{"psqlodbc_8_seconds", OdbcDriver::kPostgresql,
                                                    8, "SELECT encode(data, 'hex') FROM scid"},
                                           SlowCase{"mariadb_3_seconds", OdbcDriver::kMariadb, 3,
                                                    "SELECT LOWER(HEX(Data)) FROM scid"},
                                           SlowCase{"mariadb_8_seconds", OdbcDriver::kMariadb, 8,
                                                    "SELECT LOWER(HEX(Data)) FROM scid"}),
                         SlowCaseName);

// MariaDB's answer to the first write's COMMIT is cut off after the server
// took it: the run cannot know the outcome, looks again on a new connection,
// and shows the GUID that it stored.
TEST(OdbcCutCommitTest, ACommitCutAfterItWasSentIsFoundStored) {
  auto target = OdbcTarget::Make(OdbcDriver::kMariadb);
  MakeTable(*target, false);
  TcpFaultProxy::Faults faults;
  faults.cut_after = "COMMIT";
  TcpFaultProxy proxy(target->ServerPort(), faults);
  target->UseDsnThrough(proxy.port(), "orvantis_test", kOdbcUserPassword, "deadline = 3\n");
  const auto start = Clock::now();
  RunResult result = target->RunGuid();
  const double seconds = SecondsSince(start);
  ::testing::Test::RecordProperty("seconds_ms", static_cast<int>(seconds * 1000));
  std::fprintf(stderr, "cut commit: %.2f s: %s\n", seconds, result.out.c_str());
  EXPECT_GE(proxy.faults_met(), 1) << "no commit was cut";
  std::string guid = ShownGuid(result);
  ASSERT_TRUE(std::regex_match(guid, kGuidShown)) << result.out;
  EXPECT_EQ(result.out, NoNoDialogue(guid));
  EXPECT_EQ(target->Query("SELECT COUNT(*) FROM scid"), "1\n");
}

// A user of its own at its max_user_connections, whose other session ends
// after 3 s: the run waits for the slot within its deadline and shows the
// GUID.
TEST(OdbcRefusedForNowTest, AUserAtItsConnectionLimitIsWaitedFor) {
  MariadbDatabase db;
  const std::string user = "limited_" + db.name();
  db.Execute("CREATE TABLE scid (Data VARBINARY(64), Slot INT NOT NULL DEFAULT 1 PRIMARY KEY)");
  db.Execute("INSERT INTO scid (Data) VALUES (X'" + std::string(kOnesHex) + "')");
  db.Execute("CREATE USER '" + user + "'@'%' IDENTIFIED BY '" + kOdbcUserPassword +
             "' WITH MAX_USER_CONNECTIONS 1");
  db.Execute("GRANT SELECT, INSERT ON " + db.name() + ".* TO '" + user + "'@'%'");
  Sandbox sandbox;
  PrepareOdbc(sandbox);
  WriteOdbcDsn(sandbox, "limited",
               std::string("Driver = ") + kMariadbDriver +
                   "\nSERVER = 127.0.0.1\nPORT = " + Mariadb().port + "\nDATABASE = " + db.name() +
                   "\nUID = " + user + "\nPWD = " + kOdbcUserPassword + "\n");
  sandbox.WriteDataSources("[Orvantis]\ntype = ODBC\ndsn = limited\ndeadline = 8\n");
  auto holder =
      std::make_unique<OdbcSession>(std::string("DRIVER={") + kMariadbDriver + "};" +
                                    db.Settings() + ";UID=" + user + ";PWD=" + kOdbcUserPassword);
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    holder.reset();
  });
  const auto start = Clock::now();
  RunResult result = sandbox.RunGuid("");
  const double seconds = SecondsSince(start);
  release.join();
  db.Execute("DROP USER '" + user + "'@'%'");
  ::testing::Test::RecordProperty("seconds_ms", static_cast<int>(seconds * 1000));
  std::fprintf(stderr, "user at its limit: %.2f s: %s\n", seconds, result.out.c_str());
  EXPECT_EQ(result.out, NoNoDialogue(kOnesText));
  EXPECT_GE(seconds, 2.9) << "the run never met the limit";
}

}  // namespace
}  // namespace orvantis::test
