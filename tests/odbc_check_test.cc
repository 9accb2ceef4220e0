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
  RunShows run_shows;      // what a run then does
  // The SQLite driver lists no privileges, and a read-only file is not told:
  // there the check says the write is unknown, and does not fail.
  bool untold_by_sqlite = false;
};

const OdbcCheckCase kCases[] = {
    {"SoundEmptyTable", "CREATE TABLE scid (Data {bin})", "SELECT, INSERT", 0, "", RunShows::kGuid},
    {"StoredGuid", "CREATE TABLE scid (Data {bin});\nINSERT INTO scid VALUES ({counting})",
     "SELECT", 0, "", RunShows::kGuid},
    {"AbsentTable", nullptr, "", 3, "table", RunShows::kNull},
    {"BlankData", "CREATE TABLE scid (Data {bin});\nINSERT INTO scid VALUES (NULL)", "SELECT", 3,
     "record", RunShows::kNull},
    {"EighteenBytesStored", "CREATE TABLE scid (Data {bin});\nINSERT INTO scid VALUES ({eighteen})",
     "SELECT", 5, "record", RunShows::kFails},
    {"NoDataField", "CREATE TABLE scid (Other {bin})", "SELECT, INSERT", 5, "field Data",
     RunShows::kFails},
    {"NoInsertOnTheEmptyTable", "CREATE TABLE scid (Data {bin})", "SELECT", 5, "write",
     RunShows::kFails, true},
    {"RequiredFieldLeftBlank", "CREATE TABLE scid (Data {bin}, Owner {key} NOT NULL)",
     "SELECT, INSERT", 5, "other fields", RunShows::kFails},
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

  const bool untold = c.untold_by_sqlite && driver == OdbcDriver::kSqlite;
  CheckOutcome check =
      ExpectCheck(target->GuidRun(""), untold ? 0 : c.status, untold ? "" : c.failing);
  if (untold) {
    EXPECT_NE(check.steps.find("write=unknown\n"), std::string::npos) << check.steps;
  }
  EXPECT_EQ(contents(), before);

  ExpectRun(target->GuidRun(""), c.run_shows);
  if (c.run_shows == RunShows::kFails) {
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
