// SPDX-License-Identifier: MIT
// The Windows program on ODBC data sources under Wine, whose odbc32 hands the
// calls on to the host's unixODBC: orvantis-guid.exe and engine-odbc.dll reach
// the same drivers and databases as the Linux program's ODBC tests (the SQLite
// driver on a table file, psqlODBC against the PostgreSQL test server). The
// DSNs live in the sandbox's odbc.ini, which the drivers read on the host side
// through the environment that Wine passes on.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "odbc_table_makers.h"
#include "odbc_targets.h"
#include "wine_harness.h"

namespace orvantis::test {
namespace {

const std::regex kFreshGuid(
    "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
const std::string kData = "CREATE TABLE scid (Data {bin});\n";
const std::vector<OdbcDriver> kWineDrivers = {OdbcDriver::kSqlite, OdbcDriver::kPostgresql};

// The whole table of stored-GUID cases, as the Linux program's ODBC tests run
// it, with CR LF.
const Engine kWineOdbcSqlite = {"ODBC SQLite", MakeOdbcSqliteTables, WindowsGuidRun, Crlf,
                                WithoutWindowsBuild};
const Engine kWineOdbcPostgresql = {"ODBC PostgreSQL", MakeOdbcPostgresqlTables, WindowsGuidRun,
                                    Crlf, WithoutWindowsBuild};
INSTANTIATE_TEST_SUITE_P(WineOdbcSqlite, StoredGuidCaseTest, CasesOn(kWineOdbcSqlite), CaseName);
INSTANTIATE_TEST_SUITE_P(WineOdbcPostgresql, StoredGuidCaseTest, CasesOn(kWineOdbcPostgresql),
                         CaseName);

RunResult RunWindows(OdbcTarget& target) { return RunProgram(WindowsGuidRun(target.GuidRun(""))); }

class WineOdbcTest : public ::testing::TestWithParam<OdbcDriver> {
 protected:
  void SetUp() override {
    if (std::string why = WithoutWindowsBuild(); !why.empty()) GTEST_SKIP() << why;
  }
};

// The Windows program's first run stores a GUID on an empty table; its later
// runs, and the Linux program through the same driver, show that one record.
TEST_P(WineOdbcTest, TheWindowsProgramStoresAGuidThatBothProgramsShow) {
  auto target = OdbcTarget::Make(GetParam());
  target->Execute(kData);
  target->Grant("SELECT, INSERT");
  target->UseDsn("orvantis_test", "");
  RunResult first = RunWindows(*target);
  const std::string guid = ShownGuid(first);
  ASSERT_TRUE(std::regex_match(guid, kFreshGuid)) << first.out << first.err;
  EXPECT_EQ(first.out, Crlf(NoNoDialogue(guid)));
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(RunWindows(*target).out, first.out);
  EXPECT_EQ(target->RunGuid().out, NoNoDialogue(guid));
  EXPECT_EQ(target->Query("SELECT COUNT(*), {len}(Data) FROM scid GROUP BY 2"), "1|16\n");
}

// A name that no data-source file defines but that the driver manager lists
// is an ODBC data source, from the system's odbc.ini (ODBCSYSINI) and from
// the user's (ODBCINI) alike, found without regard to case.
TEST_P(WineOdbcTest, ADsnThatOnlyTheDriverManagerKnowsIsADataSource) {
  auto target = OdbcTarget::Make(GetParam());
  target->Execute(kData + "INSERT INTO scid VALUES ({counting})");
  target->Grant("SELECT, INSERT");
  Sandbox& sandbox = target->sandbox();
  const std::string system_file = sandbox.dir() / "odbc/odbc.ini";
  const std::string user_file = sandbox.dir() / "odbc/user.ini";
  sandbox.SetEnv("ODBCINI", user_file);
  sandbox.WriteDataSources("");
  struct Case {
    const char* name;
    const char* dsn;
    bool in_user_file;
    std::string shown;
  };
  const Case cases[] = {
      {"the system's file", "Orvantis", false, NoNoDialogue(kCountingText)},
      {"the user's file, another case", "ORVANTIS", true, NoNoDialogue(kCountingText)},
      {"another name", "Elsewhere", false,
       FailureDialogue("Unknown data source 'Orvantis' (looked in " + sandbox.DataSourceFile() +
                       " and the ODBC data sources)")},
  };
  for (const Case& c : cases) {
    target->WriteDsn(c.dsn, kOdbcUserPassword);
    WriteFile(user_file, c.in_user_file ? ReadFile(system_file) : "");
    if (c.in_user_file) WriteFile(system_file, "");
    RunResult run = RunWindows(*target);
    EXPECT_EQ(run.out, Crlf(c.shown)) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, WineOdbcTest, ::testing::ValuesIn(kWineDrivers),
                         [](const ::testing::TestParamInfo<OdbcDriver>& info) {
                           return std::string(DriverName(info.param));
                         });

// What a driver or the driver manager says of a failure reaches the console
// in its own words, as the Linux program shows them.
TEST(WineOdbcFailureTest, TheDriversOwnWordsAreShown) {
  if (std::string why = WithoutWindowsBuild(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    OdbcDriver driver;
    // Makes the database and its DSN orvantis_test.
    void (*make)(OdbcTarget& target);
    std::string shown;
  };
  const Case cases[] = {
      {"an insert that a trigger refuses", OdbcDriver::kSqlite,
       [](OdbcTarget& target) {
         target.Execute(kData +
                        "CREATE TRIGGER refuse BEFORE INSERT ON scid "
                        "BEGIN SELECT RAISE(ABORT, 'no records here'); END");
         target.UseDsn("orvantis_test", "");
       },
       FailureDialogue("[SQLite]no records here (19)")},
      {"a driver's file that is not there", OdbcDriver::kSqlite,
       [](OdbcTarget& target) {
         target.UseDsn("orvantis_test", "");
         WriteOdbcDsn(target.sandbox(), "orvantis_test", "Driver = /nowhere/libnothing.so\n");
       },
       FailureDialogue("[unixODBC][Driver Manager]Can't open lib '/nowhere/libnothing.so' : "
                       "file not found")},
      {"a table that the user may not read", OdbcDriver::kPostgresql,
       [](OdbcTarget& target) {
         target.Execute(kData);
         target.UseDsn("orvantis_test", "");
       },
       FailureDialogue("ERROR: permission denied for table scid;\n"
                       "Error while executing the query")},
  };
  for (const Case& c : cases) {
    auto target = OdbcTarget::Make(c.driver);
    c.make(*target);
    RunResult run = RunWindows(*target);
    EXPECT_EQ(run.out, Crlf(c.shown)) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(target->RunGuid().out, c.shown) << c.name << ", the Linux program";
  }
}

}  // namespace
}  // namespace orvantis::test
