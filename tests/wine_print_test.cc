// SPDX-License-Identifier: MIT
// `orvantis-guid.exe --print` under Wine: the Linux program's behaviour, with
// CR LF behind the GUID and behind the failure's line.

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "sandbox.h"
#include "wine_harness.h"

namespace orvantis::test {
namespace {

// The extra arguments go behind `--print`, and all of them are in place before WindowsGuidRun
// turns the Linux program's run into the Windows one.
RunResult RunPrint(const Sandbox& sandbox, const std::vector<std::string>& more = {}) {
  RunOptions options = sandbox.GuidRun("y\r\ny\r\n\r\n");
  options.argv.push_back("--print");
  options.argv.insert(options.argv.end(), more.begin(), more.end());
  return RunProgram(WindowsGuidRun(options));
}

TEST(WinePrintTest, TheFirstRunStoresTheGuidAndTheNextPrintsTheSameWithCrLf) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << WithoutWindowsBuild();
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  RunResult first = RunPrint(sandbox);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.err, "");
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters, and CR LF brings them to 40. The
  // check is fatal because `guid`, cut from this text, is what the later checks compare with.
  ASSERT_EQ(first.out.size(), 40u) << first.out;
  const std::string guid = first.out.substr(0, 38);
  EXPECT_EQ(first.out, guid + "\r\n");
  EXPECT_EQ(ImageOf(guid).size(), 16u);
  // Counted before the second run, so the one record in a table that began empty comes from the
  // first.
  EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "1\n");
  RunResult second = RunPrint(sandbox);
  EXPECT_EQ(second.out, guid + "\r\n");
  EXPECT_EQ(second.exit_code, 0);
}

TEST(WinePrintTest, NoTableAndFailuresAsOnLinux) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << WithoutWindowsBuild();
  const struct {
    const char* name;
    const char* sql;  // nullptr: no table file
    const char* out;
    const char* err_begins;  // standard error's line, its start and its end
    const char* err_ends;
    int exit_code;
  } cases[] = {
      {"no table", nullptr, "{00000000-0000-0000-0000-000000000000}\r\n",
       "orvantis-guid: no table scid.db in data source Orvantis (the folder ",
       "datasources.ini); 'orvantis-datasource create-table Orvantis' makes it\r\n", 3},
      {"no field Data", "CREATE TABLE scid (Other BLOB); INSERT INTO scid VALUES (x'00')", "",
       "Field 'Data' not found.\r\n", "", 1},
  };
  for (const auto& c : cases) {
    // A fresh sandbox for each case keeps one case's table out of the next.
    Sandbox sandbox;
    if (c.sql) sandbox.MakeSqliteTable(c.sql);
    RunResult run = RunPrint(sandbox);
    EXPECT_EQ(run.out, c.out) << c.name;
    // Searching backwards from position 0 can match only at the start, so 0 means "begins with"
    // and anything else gives npos.
    EXPECT_EQ(run.err.rfind(c.err_begins, 0), 0u) << c.name << ": " << run.err;
    // What lies between the start and the end, such as the folder, is not compared. An empty
    // `err_ends` matches any text, so that case rests on its start, which includes the CR LF, and
    // on the count of lines below.
    EXPECT_TRUE(run.err.ends_with(c.err_ends)) << c.name << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
  }
}

// The trace goes to standard error in the system's lines, the GUID alone to
// standard output.
TEST(WinePrintTest, TheTraceGoesToStandardErrorWithCrLf) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << WithoutWindowsBuild();
  Sandbox sandbox;
  sandbox.MakeSqliteTable(
      "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
      "(x'000102030405060708090a0b0c0d0e0f')");
  RunResult run = RunPrint(sandbox, {"--verbose"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kCountingText) + "\r\n");
  // Each step is looked for on its own; their order in the trace is not checked.
  for (const char* step :
       {", line 1: defines 'Orvantis', of type STANDARD\r\n", ": SQLite, linked in\r\n",
        "outcome: the GUID of the first record\r\n"}) {
    EXPECT_NE(run.err.find(step), std::string::npos) << step << "\n" << run.err;
  }
  EXPECT_EQ(run.err.rfind("orvantis-guid: 0.", 0), 0u) << run.err;
  // A line ending in a bare LF would upset the balance: three lines with one such ending give 3 LF
  // but 2 CR.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
            std::count(run.err.begin(), run.err.end(), '\r'))
      << run.err;
}

}  // namespace
}  // namespace orvantis::test
