// SPDX-License-Identifier: MIT
// `orvantis-datasource check` on an ODBC data source through each tested
// driver: a sound table, each problem that makes a run fail or show the null
// GUID, and nothing written; then a run does what the check foretold.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "datasource_check.h"
#include "odbc_targets.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

struct OdbcCheckCase {
  const char* id;
  const char* sql;         // makes the table, rendered; nullptr for an absent table
  const char* privileges;  // the program's user's on it
  int status;              // the check's exit status
  const char* failing;     // the first step that fails; "" for none
  int run_status;          // what a run with --print then gives
  // The SQLite driver lists no privileges, and a read-only file is not told:
  // there the check says the write is unknown, and does not fail.
  bool untold_by_sqlite = false;
};

const OdbcCheckCase kCases[] = {
    {"SoundEmptyTable", "CREATE TABLE scid (Data {bin})", "SELECT, INSERT", 0, "", 0},
    {"StoredGuid", "CREATE TABLE scid (Data {bin});\nINSERT INTO scid VALUES ({counting})",
     "SELECT", 0, "", 0},
    {"AbsentTable", nullptr, "", 3, "table", 3},
    {"BlankData", "CREATE TABLE scid (Data {bin});\nINSERT INTO scid VALUES (NULL)", "SELECT", 3,
     "record", 3},
    {"EighteenBytesStored", "CREATE TABLE scid (Data {bin});\nINSERT INTO scid VALUES ({eighteen})",
     "SELECT", 5, "record", 1},
    {"NoDataField", "CREATE TABLE scid (Other {bin})", "SELECT, INSERT", 5, "field Data", 1},
    {"NoInsertOnTheEmptyTable", "CREATE TABLE scid (Data {bin})", "SELECT", 5, "write", 1, true},
    {"RequiredFieldLeftBlank", "CREATE TABLE scid (Data {bin}, Owner {key} NOT NULL)",
     "SELECT, INSERT", 5, "other fields", 1},
};

void PrintTo(const OdbcCheckCase& c, std::ostream* os) { *os << c.id; }

using OdbcCheckParam = std::tuple<OdbcDriver, OdbcCheckCase>;

class OdbcCheckTest : public testing::TestWithParam<OdbcCheckParam> {};

TEST_P(OdbcCheckTest, SaysWhatARunWouldMeetAndWritesNothing) {
  const auto& [driver, c] = GetParam();
  auto target = OdbcTarget::Make(driver);
  if (c.sql != nullptr) {
    target->Execute(c.sql);
    target->Grant(c.privileges);
  } else if (driver == OdbcDriver::kMariadb) {
    // MariaDB lets a login into a database only where it holds a privilege
    // there.
    target->Execute("CREATE TABLE other (Data {bin});\nGRANT SELECT ON other TO orvantis@'%'");
  }
  target->UseDsn("orvantis_test", kOdbcUserPassword);
  auto contents = [&] { return c.sql != nullptr ? target->TableText() : std::string(); };
  std::string before = contents();

  bool parsed = false;
  CheckOutcome check = RunCheck(target->GuidRun(""), &parsed);
  ASSERT_TRUE(parsed) << check.output;
  const bool untold = c.untold_by_sqlite && driver == OdbcDriver::kSqlite;
  EXPECT_EQ(check.exit_code, untold ? 0 : c.status) << check.output;
  EXPECT_EQ(check.status, untold ? 0 : c.status) << check.steps;
  EXPECT_EQ(check.failing, untold ? "" : c.failing) << check.steps;
  if (untold) {
    EXPECT_NE(check.steps.find("write=unknown\n"), std::string::npos) << check.steps;
  }
  EXPECT_EQ(contents(), before);

  RunOptions run = target->GuidRun("");
  run.argv = {BinDir() + "/orvantis-guid", "--print"};
  RunResult printed = RunProgram(run);
  EXPECT_EQ(printed.exit_code, c.run_status) << printed.out << printed.err;
  if (c.run_status == 0) {
    EXPECT_NE(printed.out, std::string(kNullText) + "\n");
  } else {
    EXPECT_EQ(contents(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcCheckTest,
                         testing::Combine(testing::ValuesIn(kOdbcDrivers),
                                          testing::ValuesIn(kCases)),
                         [](const testing::TestParamInfo<OdbcCheckParam>& info) {
                           return std::string(DriverName(std::get<0>(info.param))) + "_" +
                                  std::get<1>(info.param).id;
                         });

}  // namespace
}  // namespace orvantis::test
