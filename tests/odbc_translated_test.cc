// SPDX-License-Identifier: MIT
// Drivers and servers that speak German: the program runs in the locale
// de_DE.UTF-8 (libpq's translations under psqlODBC), against a MariaDB server
// with lc_messages = de_DE that this test run starts for it. The engine tells
// a refused login, a lock that another program holds and a refused INSERT by
// their codes, so that it acts on them as in English.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "harness.h"
#include "mariadb_server.h"
#include "odbc_session.h"
#include "odbc_targets.h"

namespace orvantis::test {
namespace {

const std::string kData = "CREATE TABLE scid (Data {bin});\n";

// The MariaDB server of these tests is the German one of their fixture
// (mariadb_server.h reads the state file that this names).
[[maybe_unused]] const int kGermanServer =
    setenv("ORVANTIS_MARIADB_STATE", ORVANTIS_MARIADB_GERMAN_STATE, 1);

std::unique_ptr<OdbcTarget> GermanTarget(OdbcDriver driver) {
  auto target = OdbcTarget::Make(driver);
  target->sandbox().SetEnv("LANG", "de_DE.UTF-8");
  target->sandbox().SetEnv("LC_ALL", "de_DE.UTF-8");
  return target;
}

// The MariaDB server of these tests answers in German.
TEST(OdbcTranslatedTest, TheMariadbServerSpeaksGerman) {
  MariadbDatabase db;
  try {
    OdbcSession(std::string("DRIVER={") + kMariadbDriver + "};" + db.Settings() +
                ";UID=orvantis;PWD=not-the-password");
    FAIL() << "no refusal";
  } catch (const std::runtime_error& refusal) {
    EXPECT_NE(std::string(refusal.what()).find("Zugriff"), std::string::npos) << refusal.what();
  }
}

class OdbcTranslatedTest : public ::testing::TestWithParam<OdbcDriver> {};

// No password, or a wrong one, and no terminal to ask on: the refusal is
// known as a refused login, as in English.
TEST_P(OdbcTranslatedTest, ARefusedLoginIsKnownInGerman) {
  auto target = GermanTarget(GetParam());
  target->Execute(kData);
  target->Grant("SELECT, INSERT");
  target->ForgetPasswords();
  for (const char* password : {"", "not-the-password"}) {
    target->UseDsn("orvantis_test", password);
    RunResult run = target->RunGuid();
    EXPECT_EQ(run.out, FailureDialogue("Cannot connect to database 'Orvantis'")) << password;
    EXPECT_EQ(run.err, "") << password;
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, OdbcTranslatedTest, ::testing::ValuesIn(kOdbcServerDrivers),
                         [](const ::testing::TestParamInfo<OdbcDriver>& info) {
                           return std::string(DriverName(info.param));
                         });

// Another program's transaction holds the new record. The server's own lock
// wait (one second here) does not end the run's wait: the run waits within its
// deadline (5 s here) instead, and shows the other program's GUID once that is
// committed after two seconds. Held past the deadline, the lock ends the run
// with the failure in its own words: the server's German message is told by
// its error number.
TEST(OdbcTranslatedMariadbTest, ALockIsWaitedForWithinTheDeadlineInGerman) {
  struct Case {
    const char* name;
    bool committed;
    std::string shown;
  };
  const Case cases[] = {
      {"committed after two seconds", true, NoNoDialogue(kOnesText)},
      {"held past the deadline", false,
       FailureDialogue("Another session holds the table `scid` and did not release it within "
                       "the run's deadline of 5 seconds")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = GermanTarget(OdbcDriver::kMariadb);
    target->Execute(kData);
    target->Grant("SELECT, INSERT");
    target->UseDsn("orvantis_test", kOdbcUserPassword, "deadline = 5\n");
    auto other = target->StartOtherWrite("{ones}");
    Child run(target->GuidRun(""));
    ASSERT_TRUE(other->WaitUntilBlocked(run.pid())) << "the run never met the lock";
    if (c.committed) {
      sleep(2);  // past the server's own lock wait
      other->Commit();
    }
    RunResult result = run.Wait();
    EXPECT_EQ(result.out, c.shown);
    EXPECT_EQ(result.err, "");
  }
}

// A user who may only read the table: the refused INSERT, in German, is a
// read-only table.
TEST(OdbcTranslatedMariadbTest, ARefusedInsertIsAReadOnlyTable) {
  auto target = GermanTarget(OdbcDriver::kMariadb);
  target->Execute(kData);
  target->Grant("SELECT");
  target->UseDsn("orvantis_test", kOdbcUserPassword);
  RunResult run = target->RunGuid();
  EXPECT_EQ(run.out, FailureDialogue("Cannot modify a read-only dataset"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(target->Query("SELECT COUNT(*) FROM scid"), "0\n");
}

}  // namespace
}  // namespace orvantis::test
