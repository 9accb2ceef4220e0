// SPDX-License-Identifier: MIT
// `orvantis-datasource check` on SQLite table files: each problem that makes
// a run fail or show the null GUID, a sound table, and nothing written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "datasource_check.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

struct CheckCase {
  const char* id;
  const char* sql;      // makes scid.db; none for an absent table
  mode_t file_mode;     // of the table file; 0: as made
  mode_t folder_mode;   // of the data folder; 0: as made
  int status;           // the check's exit status
  const char* failing;  // the first step that fails; "" for none
  RunShows run_shows;   // what a run then does
};

const CheckCase kCases[] = {
    {"EmptyGuardedTable",
     "CREATE TABLE scid (Data BLOB, Slot INTEGER NOT NULL DEFAULT 1 PRIMARY KEY CHECK (Slot = 1))",
     0, 0, 0, "", RunShows::kGuid},
    {"StoredGuid",
     "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (x'000102030405060708090a0b0c0d0e0f')",
     0, 0, 0, "", RunShows::kGuid},
    {"AbsentTable", nullptr, 0, 0, 3, "table", RunShows::kNull},
    {"BlankData", "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (NULL)", 0, 0, 3,
     "record", RunShows::kNull},
    {"NoDataField", "CREATE TABLE scid (Other BLOB)", 0, 0, 5, "field Data", RunShows::kFails},
    {"TextInData", "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES ('sixteen letters!')", 0,
     0, 5, "record", RunShows::kFails},
    {"RequiredFieldLeftBlank", "CREATE TABLE scid (Data BLOB, Owner TEXT NOT NULL)", 0, 0, 5,
     "other fields", RunShows::kFails},
    {"ReadOnlyFile", "CREATE TABLE scid (Data BLOB)", 0444, 0, 5, "write", RunShows::kFails},
    {"ReadOnlyFolder", "CREATE TABLE scid (Data BLOB)", 0, 0555, 5, "table file", RunShows::kFails},
};

class CheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, SaysWhatARunWouldMeetAndWritesNothing) {
  const CheckCase& c = GetParam();
  Sandbox sandbox;
  if (c.sql != nullptr) sandbox.MakeSqliteTable(c.sql);
  if (c.file_mode != 0) chmod(sandbox.TablePath().c_str(), c.file_mode);
  if (c.folder_mode != 0) chmod(sandbox.DataDir().c_str(), c.folder_mode);
  std::string before = ReadFile(sandbox.TablePath());
  RunOptions options = sandbox.GuidRun("");
  // Root would write where the modes refuse; the check must see what a user sees.
  options.before_exec = DropFileModeOverride;

  ExpectCheck(options, c.status, c.failing);
  EXPECT_EQ(ReadFile(sandbox.TablePath()), before);
  struct stat st;
  EXPECT_EQ(stat((sandbox.TablePath() + "-journal").c_str(), &st), -1);

  // What the check foretold is what a run, with the same rights, does.
  ExpectRun(options, c.run_shows);
  chmod(sandbox.DataDir().c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CheckTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           return info.param.id;
                         });

// Problems before any table: the definition, and a folder that is not there.
TEST(CheckDefinitionTest, ADataSourceThatCannotBeReachedStopsTheCheckThere) {
  const struct {
    const char* id;
    std::string file;
    int status;
    const char* failing;
  } cases[] = {
      {"undefined", "[Other]\ntype = STANDARD\npath = /\n", 1, "definition"},
      {"unknown type", "[Orvantis]\ntype = NOSUCHKIND\npath = /\n", 1, "definition"},
      {"missing folder", "[Orvantis]\ntype = STANDARD\npath = /nonexistent/orvantis\n", 4,
       "connection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Sandbox sandbox;
    sandbox.WriteDataSources(c.file);
    bool parsed = false;
    CheckOutcome check = RunCheck(sandbox.GuidRun(""), &parsed);
    ASSERT_TRUE(parsed) << check.output;
    EXPECT_EQ(check.exit_code, c.status) << check.output;
    EXPECT_EQ(check.failing, c.failing) << check.steps;
  }
}

// The text report names the definition's file and line and, for a problem,
// what to do.
TEST(CheckDefinitionTest, TheTextSaysWhereAndWhatToDo) {
  Sandbox sandbox;
  sandbox.WriteDataSources(
      "[Other]\ntype = STANDARD\npath = /\n\n[Orvantis]\ntype = STANDARD\npath = " +
      sandbox.DataDir() + "\n");
  RunResult check = sandbox.RunDataSourceTool({"check", "Orvantis"});
  EXPECT_EQ(check.exit_code, 3);
  EXPECT_NE(check.out.find("definition: holds: 'Orvantis' of type STANDARD in " +
                           sandbox.DataSourceFile() + ", line 5\n"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("table: FAILS: no table scid.db in data source 'Orvantis'\n"
                           "  to do: orvantis-datasource create-table Orvantis\n"),
            std::string::npos)
      << check.out;
}

// list and show give the same as their text in one JSON document.
TEST(DataSourceJsonTest, ListAndShowAreValidJson) {
  Sandbox sandbox;
  sandbox.WriteDataSources("[Orvantis]\ntype = STANDARD\npath = " + sandbox.DataDir() +
                           "\n\n[Odd \"name\\ \x01]\ntype = STANDARD\npath = /tmp\n");
  sandbox.MakeSqliteTable(
      "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
      "(x'000102030405060708090a0b0c0d0e0f')");
  const struct {
    std::vector<std::string> args;
    const char* reader;
    std::string expected;
  } cases[] = {
      {{"list", "--json"},
       "import json,sys; l=json.load(sys.stdin); print([(s['name'], s['type']) for s in l])",
       "[('Orvantis', 'STANDARD'), ('Odd \"name\\\\ \\x01', 'STANDARD')]\n"},
      {{"show", "Orvantis", "--json"},
       "import json,sys; s=json.load(sys.stdin); print(s['settings']['path'], s['table']['state'], "
       "s['table']['guid'])",
       sandbox.DataDir() + " guid " + kCountingText + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult tool = sandbox.RunDataSourceTool(c.args);
    ASSERT_EQ(tool.exit_code, 0) << tool.err;
    RunOptions reader;
    reader.argv = {"/usr/bin/python3", "-c", c.reader};
    reader.in.text = tool.out;
    RunResult read = RunProgram(reader);
    EXPECT_EQ(read.out, c.expected) << tool.out << read.err;
  }
}

}  // namespace
}  // namespace orvantis::test
