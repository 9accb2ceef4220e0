// SPDX-License-Identifier: MIT
// orvantis-datasource's set-up run again, as boot scripts and configuration
// management run it: add and create-table twice, set and unset of one
// setting, and the file that a command changes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sandbox.h"

namespace orvantis::test {
namespace {

// The user's and the system's files of a sandbox, in the search order that
// the programs use when ORVANTIS_DATASOURCES is not set: never the real /etc.
struct SearchedFiles {
  // Only the paths are worked out here; neither file nor its folder is created, so the first
  // command that writes has to make them. The sandbox is kept by address and must outlive this
  // object.
  explicit SearchedFiles(const Sandbox& sandbox)
      : user(sandbox.dir() / "config/orvantis/datasources.ini"),
        system(sandbox.dir() / "etc/datasources.ini"),
        sandbox_(&sandbox) {}

  // Starts from the sandbox's usual run and changes just what decides which files are searched.
  // ORVANTIS_DATASOURCES has to go, since with it set the search order under test is not used, and
  // the two folder variables keep the search inside the sandbox instead of the real user's
  // configuration.
  RunResult Tool(const std::vector<std::string>& args) const {
    RunOptions options = sandbox_->GuidRun("");
    options.env.erase("ORVANTIS_DATASOURCES");
    options.env["XDG_CONFIG_HOME"] = sandbox_->dir() / "config";
    options.env["ORVANTIS_SYSCONFDIR"] = sandbox_->dir() / "etc";
    options.argv = {BinDir() + "/orvantis-datasource"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return RunProgram(options);
  }

  std::string user, system;

 private:
  const Sandbox* sandbox_;
};

// One second add, run after a first that defined Orvantis with the sandbox's data folder. Both
// output texts are compared whole once their placeholders are filled in.
struct AddCase {
  const char* name;
  std::vector<std::string> second;  // the second add's arguments after "add Orvantis"
  int exit_code;
  std::string out, err;  // {file}, {dir} and {other} stand for the sandbox's
  bool changed;          // the file differs from the first add's
};

// Replaces every occurrence of each placeholder, so "{dir}/scid.db" becomes the table file's full
// path. The search resumes at the start of the value just inserted, not after it, so a value must
// not contain its own placeholder or the loop would not end.
std::string Filled(std::string text, const Sandbox& sandbox) {
  const std::pair<std::string, std::string> names[] = {{"{file}", sandbox.DataSourceFile()},
                                                       {"{dir}", sandbox.DataDir()},
                                                       {"{other}", sandbox.dir() / "other"}};
  for (const auto& [name, value] : names) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), value);
    }
  }
  return text;
}

class AddTwiceTest : public ::testing::TestWithParam<AddCase> {};

// Runs add twice on one file and compares the file after the second add with its state after the
// first, so the first add's own change does not count.
TEST_P(AddTwiceTest, TheSameIsNoChangeAndADifferentOneNeedsReplace) {
  const AddCase& c = GetParam();
  Sandbox sandbox;
  // A comment line that no command owns, placed first in the file. The last expectation looks for
  // it at the very start, so an add that rewrote the whole file or put its section on top would
  // fail.
  sandbox.WriteDataSources("; kept\n");
  // Makes {other} a folder that exists, so the cases that name it differ from the first add in the
  // path alone.
  mkdir((sandbox.dir() / "other").c_str(), 0755);
  // An assertion, because without a first definition the second add would not be a second one and
  // the expectations below would mean nothing.
  ASSERT_EQ(sandbox.RunDataSourceTool({"add", "Orvantis", "--dir", sandbox.DataDir()}).exit_code,
            0);
  std::string first = ReadFile(sandbox.DataSourceFile());
  std::vector<std::string> args = {"add", "Orvantis"};
  for (const std::string& arg : c.second) args.push_back(Filled(arg, sandbox));
  RunResult second = sandbox.RunDataSourceTool(args);
  EXPECT_EQ(second.exit_code, c.exit_code) << second.err;
  EXPECT_EQ(second.out, Filled(c.out, sandbox));
  EXPECT_EQ(second.err, Filled(c.err, sandbox));
  std::string after = ReadFile(sandbox.DataSourceFile());
  EXPECT_EQ(after != first, c.changed) << after;
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(after.rfind("; kept\n", 0), 0u) << after;
}

// The second case spells the same folder as "{dir}/../data/", which works because the data
// folder's own name is data. It also passes --replace, yet expects "the same" and an unchanged
// file: replacing happens only where the definitions differ. Without --replace a difference in
// path or type exits with 1 and leaves the file alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddTwiceTest,
    ::testing::Values(
        AddCase{"Equal",
                {"--dir", "{dir}"},
                0,
                "Data source 'Orvantis' is already defined in {file}, the same\n",
                "",
                false},
        AddCase{"EqualOnceNormalised",
                {"--dir", "{dir}/../data/", "--replace"},
                0,
                "Data source 'Orvantis' is already defined in {file}, the same\n",
                "",
                false},
        AddCase{"Different",
                {"--dir", "{other}"},
                1,
                "",
                "orvantis-datasource: Data source 'Orvantis' is already defined in {file} "
                "otherwise: the path is {dir} there, {other} here (--replace replaces it)\n",
                false},
        AddCase{"OtherKind",
                {"--postgresql", "host=db"},
                1,
                "",
                "orvantis-datasource: Data source 'Orvantis' is already defined in {file} "
                "otherwise: the type is STANDARD there, POSTGRESQL here (--replace replaces it)\n",
                false},
        AddCase{"DifferentReplaced",
                {"--dir", "{other}", "--replace"},
                0,
                "Replaced data source 'Orvantis' (directory {other}) in {file}\n",
                "",
                true}),
    [](const auto& info) { return info.param.name; });

// --replace rewrites the section in place: its comment stays, the settings
// of the old kind go, and the program reads the result.
TEST(DataSourceSetupTest, ReplaceGivesTheSectionAnotherKindInPlace) {
  Sandbox sandbox;
  // The old section has settings that a folder does not take, user and deadline, and a second
  // section follows it, so the test shows both what is dropped and where the rewriting stops.
  sandbox.WriteDataSources(
      "[Orvantis]\n; the installation's\ntype = POSTGRESQL\n"
      "connection = host=db\nuser = alice\ndeadline = 30\n\n[B]\n"
      "type = STANDARD\npath = /\n");
  RunResult run =
      sandbox.RunDataSourceTool({"add", "Orvantis", "--dir", sandbox.DataDir(), "--replace"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(sandbox.DataSourceFile()),
            "[Orvantis]\n; the installation's\ntype = STANDARD\npath = " + sandbox.DataDir() +
                "\n\n[B]\ntype = STANDARD\npath = /\n");
  // The table is made in the folder that the new path names. The run can show its GUID only if it
  // reads the rewritten section, and the stored bytes 00 to 0f are those of kCountingText.
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  sandbox.Query("INSERT INTO scid VALUES (x'000102030405060708090a0b0c0d0e0f')", true);
  EXPECT_EQ(ShownGuid(sandbox.RunGuid("")), kCountingText);
}

struct ShapeCase {
  const char* name;
  const char* sql;  // the table already there; null for none
  int exit_code;
  std::string said;  // how standard output (exit 0) or standard error starts
};

class SqliteCreateTableTest : public ::testing::TestWithParam<ShapeCase> {};

// Runs create-table where a table is already there. Whether it is accepted or refused, the table
// file must keep its bytes.
TEST_P(SqliteCreateTableTest, ATableOfTheShapeIsLeftAndAnotherIsRefused) {
  const ShapeCase& c = GetParam();
  Sandbox sandbox;
  if (c.sql != nullptr) {
    sandbox.MakeSqliteTable(c.sql);
  } else {
    // With no SQL given the tool makes the first table itself, so the second call meets the tool's
    // own work and has to recognise it as the right shape.
    ASSERT_EQ(sandbox.RunDataSourceTool({"create-table", "Orvantis"}).exit_code, 0);
  }
  sandbox.Query("SELECT 1", true);  // settled, so that the bytes compare
  std::string before = ReadFile(sandbox.TablePath());
  RunResult again = sandbox.RunDataSourceTool({"create-table", "Orvantis"});
  EXPECT_EQ(again.exit_code, c.exit_code) << again.err;
  // Success is reported on standard output without a prefix, a refusal on standard error after the
  // program's name, so the exit code picks both the stream and the expected start.
  const std::string& said = c.exit_code == 0 ? again.out : again.err;
  std::string expected = (c.exit_code == 0 ? "" : "orvantis-datasource: ") + c.said;
  // Just the start is compared: the success case gives only the beginning of its message, while
  // the refusals are given up to their line end.
  EXPECT_EQ(said.rfind(Filled(expected, sandbox), 0), 0u) << said;
  EXPECT_EQ(ReadFile(sandbox.TablePath()), before);
}

// Each refused table departs from the shape in one respect, so the message can name just that. In
// the first two Slot is a key of its own and Data is absent or TEXT. In the last, Slot is part of
// a key together with Data, which would let two records share a Slot if their Data differ, so it
// does not hold the table to one record.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SqliteCreateTableTest,
    ::testing::Values(
        ShapeCase{"MadeByTheTool", nullptr, 0,
                  "The GUID table {dir}/scid.db is already there, of the shape"},
        ShapeCase{"NoData", "CREATE TABLE scid (Other BLOB, Slot INT PRIMARY KEY)", 1,
                  "A table file already exists: {dir}/scid.db, and its table scid has another "
                  "shape: it has no field Data\n"},
        ShapeCase{"DataOfText", "CREATE TABLE scid (Data TEXT, Slot INT PRIMARY KEY)", 1,
                  "A table file already exists: {dir}/scid.db, and its table scid has another "
                  "shape: its field Data cannot hold 16 bytes: it is declared TEXT, not BLOB\n"},
        ShapeCase{"NoKey", "CREATE TABLE scid (Data BLOB)", 1,
                  "A table file already exists: {dir}/scid.db, and its table scid has another "
                  "shape: it has no key Slot that admits one record\n"},
        ShapeCase{"KeyOfTwoColumns",
                  "CREATE TABLE scid (Data BLOB, Slot INT, PRIMARY KEY (Data, Slot))", 1,
                  "A table file already exists: {dir}/scid.db, and its table scid has another "
                  "shape: it has no key Slot that admits one record\n"}),
    [](const auto& info) { return info.param.name; });

// One set or unset on a fresh copy of kEdited. An empty text in the last field means that the file
// must still equal kEdited, which holds for the refused commands and for an unset with nothing to
// remove.
struct SettingCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::string err;    // standard error after "orvantis-datasource: "; "" for none
  std::string after;  // the file afterwards; "" for unchanged
};

// A file as an editor leaves it: a byte-order mark, comments, CRLF line
// ends, a key in mixed case.
const std::string kEdited =
    "\xEF\xBB\xBF; data sources\r\n[Pg]\r\ntype = POSTGRESQL\r\n; which server\r\n"
    "connection = host=db\r\nDeadline = 5\r\n\r\n; the folder\r\n[Files]\r\ntype = STANDARD\r\n"
    "path = /\r\n";

// Gives kEdited with the first occurrence of one text replaced. The text must occur there exactly,
// capitals and \r\n included: otherwise find returns npos and replace throws.
std::string Edited(const std::string& from, const std::string& to) {
  std::string text = kEdited;
  text.replace(text.find(from), from.size(), to);
  return text;
}

class SetTest : public ::testing::TestWithParam<SettingCase> {};

// Compares the whole file byte for byte, so a lost byte-order mark, a line end turned into \n or a
// moved comment fails as surely as a wrong value.
TEST_P(SetTest, ChangesOneSettingAndKeepsTheRestOfTheFile) {
  const SettingCase& c = GetParam();
  Sandbox sandbox;
  sandbox.WriteDataSources(kEdited);
  RunResult run = sandbox.RunDataSourceTool(c.args);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_EQ(run.err, c.err.empty() ? "" : "orvantis-datasource: " + Filled(c.err, sandbox));
  EXPECT_EQ(ReadFile(sandbox.DataSourceFile()), c.after.empty() ? kEdited : c.after);
  if (c.exit_code == 0) {
    RunResult list = sandbox.RunDataSourceTool({"list"});
    EXPECT_EQ(list.exit_code, 0) << list.err;  // the program reads it
  }
}

// Ends the messages of commands refused with exit status 2. Those that exit with 1 end without
// this hint.
const std::string kTry = "\nTry 'orvantis-datasource --help'.\n";

// Names match without regard to case: "pg" finds [Pg], and "deadline" replaces the line Deadline =
// 5, written back in lower case. A new setting goes right after the section's last one, before the
// blank line, with the file's CRLF. Removing connection is refused with 1, because the result
// would no longer be readable, and the file stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Settings, SetTest,
    ::testing::Values(
        SettingCase{"Deadline",
                    {"set", "pg", "deadline=2.5"},
                    0,
                    "",
                    Edited("Deadline = 5", "deadline = 2.5")},
        SettingCase{"UserAfterTheLastSetting",
                    {"set", "Pg", "USER=alice"},
                    0,
                    "",
                    Edited("Deadline = 5\r\n", "Deadline = 5\r\nuser = alice\r\n")},
        SettingCase{
            "UnsetDeadline", {"unset", "Pg", "deadline"}, 0, "", Edited("Deadline = 5\r\n", "")},
        SettingCase{"UnsetWhatIsNotSet", {"unset", "Pg", "user"}, 0, "", ""},
        SettingCase{"DeadlineNotANumber",
                    {"set", "Pg", "deadline=soon"},
                    2,
                    "the deadline is a number of seconds from 0.1 to 86400, such as 60 or 2.5: "
                    "'soon'" +
                        kTry,
                    ""},
        SettingCase{"DeadlineTooShort",
                    {"set", "Pg", "deadline=0.05"},
                    2,
                    "the deadline is a number of seconds from 0.1 to 86400, such as 60 or 2.5: "
                    "'0.05'" +
                        kTry,
                    ""},
        SettingCase{
            "DeadlineOfAFolder",
            {"set", "Files", "deadline=5"},
            2,
            "a data source of type STANDARD takes no setting 'deadline' (it takes path)" + kTry,
            ""},
        SettingCase{"UserOfAFolder",
                    {"unset", "Files", "user"},
                    2,
                    "a data source of type STANDARD takes no setting 'user' (it takes path)" + kTry,
                    ""},
        SettingCase{"Password",
                    {"set", "Pg", "password=x"},
                    2,
                    "passwords are never kept in a data source file" + kTry,
                    ""},
        SettingCase{"PasswordInTheConnection",
                    {"set", "Pg", "connection=host=db password=x"},
                    1,
                    "The connection of data source 'Pg' holds a password; passwords are never "
                    "kept with a data source\n",
                    ""},
        SettingCase{"ValueThatWouldNotComeBack",
                    {"set", "Pg", "user=a ;b"},
                    2,
                    "the user cannot be kept in a data source file: a ;b" + kTry,
                    ""},
        SettingCase{"NoAssignment",
                    {"set", "Pg", "deadline"},
                    2,
                    "'set' needs KEY=VALUE, not 'deadline'" + kTry,
                    ""},
        SettingCase{"Type",
                    {"set", "Pg", "type=STANDARD"},
                    2,
                    "the type is not set one setting at a time: 'add NAME ... --replace' makes a "
                    "data source of another type" +
                        kTry,
                    ""},
        SettingCase{"WhatTheDataSourceNeeds",
                    {"unset", "Pg", "connection"},
                    1,
                    "Not changed, since the program could not read the file then: Data source "
                    "file {file}: data source 'Pg' has no connection\n",
                    ""},
        SettingCase{"UnknownName",
                    {"set", "Nothing", "user=a"},
                    1,
                    "Data source 'Nothing' is not defined in {file}\n",
                    ""}),
    [](const auto& info) { return info.param.name; });

// Chooses among three files: the user's by default, the system's with --system, and any other with
// --file.
TEST(DataSourceSetupTest, FileAndSystemChooseTheFileThatChanges) {
  Sandbox sandbox;
  SearchedFiles files(sandbox);
  std::string chosen = sandbox.dir() / "chosen.ini";
  const struct {
    std::vector<std::string> args;
    std::string file;
  } cases[] = {
      {{"add", "Orvantis", "--dir", "/", "--system"}, files.system},
      {{"add", "orvantis", "--dir", sandbox.DataDir()}, files.user},
      {{"add", "Orvantis", "--dir", "/", "--file", chosen}, chosen},
      {{"set", "Orvantis", "path=/tmp", "--system"}, files.system},
  };
  // The cases run in order on the same files and build on each other: the last one sets the path
  // in the system file that the first one created.
  for (const auto& c : cases) {
    RunResult run = files.Tool(c.args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The space before and the line end after make the file's path the end of the message, so a
    // longer path that merely contains it does not match.
    EXPECT_NE(run.out.find(" " + c.file + "\n"), std::string::npos) << run.out;
  }
  // The system file has /tmp from the later set, while the chosen file still has the / it was
  // added with, so the set touched one file only.
  EXPECT_EQ(ReadFile(files.system), "[Orvantis]\ntype = STANDARD\npath = /tmp\n");
  EXPECT_EQ(ReadFile(chosen), "[Orvantis]\ntype = STANDARD\npath = /\n");
  struct stat st;
  // The add with --system had to create this folder. The test stops if it is absent, since st
  // would then hold nothing to compare.
  ASSERT_EQ(stat((sandbox.dir() / "etc").c_str(), &st), 0);
  // Masking with 0755 asks that at least these bits are set: 0775 would pass, 0700 would not.
  EXPECT_EQ(st.st_mode & 0755, 0755u) << "the system's folder is readable by everyone";

  // The user's file comes first: the system's definition is listed, marked.
  RunResult list = files.Tool({"list"});
  // The two names differ in case, orvantis and Orvantis, yet count as one data source, so the
  // user's definition hides the system's. Each line keeps the spelling of its own file.
  EXPECT_EQ(list.out, "orvantis\tSTANDARD\t" + sandbox.DataDir() + "\t" + files.user +
                          "\nOrvantis\tSTANDARD\t/tmp\t" + files.system + "\thidden by " +
                          files.user + "\n");
  RunResult both = files.Tool({"remove", "Orvantis", "--system", "--file", chosen});
  EXPECT_EQ(both.exit_code, 2);
  EXPECT_EQ(both.err,
            "orvantis-datasource: options '--file' and '--system' exclude each other" + kTry);
  // Removing from the system file leaves the user's definition in place, and the list that follows
  // has that one line alone.
  RunResult remove = files.Tool({"remove", "Orvantis", "--system"});
  EXPECT_EQ(remove.exit_code, 0) << remove.err;
  EXPECT_EQ(files.Tool({"list"}).out,
            "orvantis\tSTANDARD\t" + sandbox.DataDir() + "\t" + files.user + "\n");
}

}  // namespace
}  // namespace orvantis::test
