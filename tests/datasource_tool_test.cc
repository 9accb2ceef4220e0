// SPDX-License-Identifier: MIT
// orvantis-datasource, the administrator's tool, and the program on what it sets up.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <utility>

#include "sandbox.h"

namespace orvantis::test {
namespace {

// The options of `add` that name a kind, with their values, as the help's
// usage lines give them ("add NAME --dir PATH [--create]"): the usage errors
// must name the same, in the same order, whatever kinds the build has.
std::vector<std::pair<std::string, std::string>> KindOptionsOfTheHelp(const Sandbox& sandbox) {
  // Taking the options from the tool's own help lets the expected usage errors follow a build that
  // has more or fewer kinds.
  RunResult help = sandbox.RunDataSourceTool({"add", "--help"});
  EXPECT_EQ(help.exit_code, 0) << help.err;
  std::vector<std::pair<std::string, std::string>> options;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    // The match starts at the space before "add", and the ten characters of " add NAME " are
    // skipped, so the rest begins at the dashes. From "add NAME --dir PATH [--create]" the two
    // reads take "--dir" and "PATH", and what follows them is dropped.
    std::size_t at = line.find(" add NAME --");
    if (at == std::string::npos) continue;
    std::istringstream words(line.substr(at + 10));
    std::string option, value;
    words >> option >> value;
    options.emplace_back(option, value);
  }
  return options;
}

// "a, b or c", or with `last` for "or".
std::string ListOf(const std::vector<std::string>& items, const std::string& comma,
                   const std::string& last) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator goes in front of an item, and the last item gets `last` in place of the comma.
    // Three items give "a, b or c", two give "a or b", and one stands alone.
    if (i > 0) text += i + 1 == items.size() ? last : comma;
    text += items[i];
  }
  return text;
}

TEST(DataSourceToolTest, SetsUpADataSourceThatTheProgramUses) {
  Sandbox sandbox;
  // A new sandbox already defines Orvantis with another path, which RefusesWhatItCannotDo relies
  // on. Without this emptying, the add below would be refused as a conflicting definition.
  sandbox.WriteDataSources("");
  std::string dir = sandbox.dir() / "guid";
  // The add below comes without --create, so the folder has to be there first.
  mkdir(dir.c_str(), 0755);
  RunResult add = sandbox.RunDataSourceTool({"add", "Orvantis", "--dir", dir});
  ASSERT_EQ(add.exit_code, 0) << add.err;
  // The name is given in another letter case than the add used: data source names match regardless
  // of case.
  RunResult create = sandbox.RunDataSourceTool({"create-table", "orvantis"});
  ASSERT_EQ(create.exit_code, 0) << create.err;

  RunResult list = sandbox.RunDataSourceTool({"list"});
  EXPECT_EQ(list.out, "Orvantis\tSTANDARD\t" + dir + "\t" + sandbox.DataSourceFile() + "\n");

  // The first run stores the GUID and the second has to read it back, so equal output shows that
  // it was kept and not made anew.
  RunResult first = sandbox.RunGuid("");
  RunResult second = sandbox.RunGuid("");
  EXPECT_EQ(first.out, second.out);
  // The next check rebuilds the whole dialogue around this cut. A change in the length of the text
  // ahead of the GUID therefore fails there and does not slip through with a shifted value.
  std::string guid = first.out.substr(17, 38);
  EXPECT_EQ(first.out, NoNoDialogue(guid));
  EXPECT_NE(guid, kNullText);

  RunResult show = sandbox.RunDataSourceTool({"show", "Orvantis"});
  EXPECT_NE(show.out.find("table scid.db: GUID " + guid + "\n"), std::string::npos) << show.out;
  // The table's key refuses a second record, from any writer.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir + "/scid.db").c_str(), &db), SQLITE_OK);
  // The first statement leaves the other column to its default, and the second gives that column a
  // value of its own. Both ways round the key must end in a constraint error. A plain SQL error,
  // as from a table with another number of columns, would not pass.
  const char* seconds[] = {"INSERT INTO scid (Data) VALUES (zeroblob(16))",
                           "INSERT INTO scid VALUES (zeroblob(16), 2)"};
  for (const char* second : seconds) {
    // Extended result codes are off by default on a new connection, so this is the primary code,
    // whichever constraint refused the row.
    EXPECT_EQ(sqlite3_exec(db, second, nullptr, nullptr, nullptr), SQLITE_CONSTRAINT) << second;
  }
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM scid", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 1);
  // The statement goes before the connection, because sqlite3_close refuses with SQLITE_BUSY while
  // a prepared statement is still open.
  sqlite3_finalize(count);
  sqlite3_close(db);
  EXPECT_EQ(sandbox.RunGuid("").out, first.out);
}

// A wrong command line: one line that says why, a pointer to --help, exit 2,
// and nothing touched.
TEST(DataSourceToolTest, AUsageErrorIsOneLineAndAPointerToTheHelp) {
  Sandbox sandbox;
  // The file is kept as it was before the first bad command and compared once after the last, so a
  // change made by any of them shows.
  std::string file_before = ReadFile(sandbox.DataSourceFile());
  std::vector<std::string> needs, names;
  // The two messages word the same options differently: `needs` holds entries such as "--dir
  // PATH", `names` holds them quoted, as in "'--dir'".
  for (const auto& [option, value] : KindOptionsOfTheHelp(sandbox)) {
    needs.push_back(option + " " + value);
    names.push_back("'" + option + "'");
  }
  // With fewer than two kinds no pair could exclude each other, and the messages built below would
  // make no sense. Stopping here points at the help's wording as the cause.
  ASSERT_GE(names.size(), 2u) << "the help names no kinds";
  // The last row gives a relative path, yet its message shows the absolute one, so the path is
  // resolved before it is judged. It also passes --create, which makes the order matter: the
  // refusal has to come before the folder is made.
  const struct {
    std::vector<std::string> args;
    std::string why;
  } cases[] = {
      {{}, "missing command"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"list", "--frob"}, "unrecognized option '--frob'"},
      {{"list", "extra"}, "unexpected argument 'extra' for 'list'"},
      {{"show"}, "'show' needs NAME"},
      {{"remove", "X", "--dir=/"}, "'remove' takes no option '--dir'"},
      {{"add", "New"}, "'add' needs " + ListOf(needs, ", ", " or ")},
      {{"add", "New", "--dir"}, "option '--dir' requires an argument"},
      {{"add", "New", "--dir=/", "--odbc=x"},
       "options " + ListOf(names, ", ", " and ") + " exclude each other"},
      {{"add", "New", "--postgresql=host=h", "--create"},
       "option '--create' goes with '--dir' only"},
      {{"add", "a=b", "--dir=/"}, "not a data source name: 'a=b'"},
      {{"add", "New", "--dir", "x ;y", "--create"},
       "the path cannot be kept in a data source file: " + sandbox.dir() / "x ;y"},
  };
  for (const auto& c : cases) {
    RunResult run = sandbox.RunDataSourceTool(c.args);
    EXPECT_EQ(run.exit_code, 2) << c.why;
    EXPECT_EQ(run.err, "orvantis-datasource: " + c.why + "\nTry 'orvantis-datasource --help'.\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(ReadFile(sandbox.DataSourceFile()), file_before);
  struct stat st;
  // A stat that fails means that nothing of that name was created.
  EXPECT_NE(stat((sandbox.dir() / "x ;y").c_str(), &st), 0) << "made before it was refused";
}

TEST(DataSourceToolTest, RefusesWhatItCannotDo) {
  Sandbox sandbox;
  // These command lines are well formed but cannot be carried out. They end with exit code 1 and
  // without the pointer to --help, where a usage error gives 2 and the pointer.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The first row counts on the sandbox's own definition of Orvantis, whose path is the data
  // folder. The same name with another path is a conflict, while the same path again is accepted,
  // as the byte-order mark test shows.
  const Case cases[] = {
      {{"add", "Orvantis", "--dir", "/"},
       "Data source 'Orvantis' is already defined in " + sandbox.DataSourceFile() +
           " otherwise: the path is " + sandbox.DataDir() +
           " there, / here (--replace replaces it)"},
      {{"add", "New", "--dir", sandbox.dir() / "missing"},
       "The folder " + sandbox.dir() / "missing" + " does not exist (--create makes it)"},
      {{"add", "New", "--dir", sandbox.DataSourceFile()},
       "Not a folder: " + sandbox.DataSourceFile()},
      {{"remove", "Nothing"},
       "Data source 'Nothing' is not defined in " + sandbox.DataSourceFile()},
  };
  for (const Case& c : cases) {
    RunResult run = sandbox.RunDataSourceTool(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.err;
    EXPECT_EQ(run.err, "orvantis-datasource: " + c.err + "\n");
  }
  RunResult unknown = sandbox.RunDataSourceTool({"create-table", "Nothing"});
  EXPECT_EQ(unknown.exit_code, 1);
  // rfind with position 0 can match at the start only, so this tests a prefix and leaves the rest
  // of the message open.
  EXPECT_EQ(unknown.err.rfind("orvantis-datasource: Unknown data source 'Nothing'", 0), 0u);
  // A table of that name without the tool's key is already there. create-table must refuse it and
  // leave the database file the same byte for byte.
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  std::string before = ReadFile(sandbox.TablePath());
  EXPECT_EQ(sandbox.RunDataSourceTool({"create-table", "Orvantis"}).exit_code, 1);
  EXPECT_EQ(ReadFile(sandbox.TablePath()), before);
}

TEST(DataSourceToolTest, HelpAndVersionGoToStandardOutput) {
  Sandbox sandbox;
  // --help is honoured before the command, after it and after an operand, and X need not be
  // defined for it. The --version row stops ahead of the version number, so a new release does not
  // break it.
  const struct {
    std::vector<std::string> args;
    std::string starts;
  } cases[] = {
      {{"--help"}, "Usage: orvantis-datasource COMMAND [OPTION]... [NAME]\n"},
      {{"list", "--help"}, "Usage: orvantis-datasource list [--json]\n"},
      {{"check", "--help"}, "Usage: orvantis-datasource check NAME [--json]\n"},
      {{"--help", "add"}, "Usage: orvantis-datasource add NAME --dir PATH [--create]\n"},
      {{"create-table", "X", "--help"}, "Usage: orvantis-datasource create-table NAME\n"},
      {{"--version"}, "orvantis-datasource (orvantis-guid) "},
  };
  for (const auto& c : cases) {
    RunResult run = sandbox.RunDataSourceTool(c.args);
    EXPECT_EQ(run.exit_code, 0) << c.starts;
    EXPECT_EQ(run.out.rfind(c.starts, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// Output that cannot be written fails the command, with the system's words.
TEST(DataSourceToolTest, AFullOutputDeviceIsAWriteErrorInTheSystemsWords) {
  Sandbox sandbox;
  // The run settings come from the sandbox's usual program run, and only the command and its
  // standard output are replaced. On Linux each write to /dev/full fails with ENOSPC, whose system
  // text is the one expected below.
  RunOptions options = sandbox.GuidRun("");
  options.argv = {BinDir() + "/orvantis-datasource", "list"};
  options.out = {Stream::kFile, "", "/dev/full"};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "orvantis-datasource: write error: No space left on device\n");
}

// The folder as an absolute, normalised path, whatever form and order the
// options came in; --create makes it.
TEST(DataSourceToolTest, AddKeepsTheFolderAsANormalisedAbsolutePath) {
  Sandbox sandbox;
  sandbox.WriteDataSources("");
  mkdir((sandbox.dir() / "guid").c_str(), 0755);
  // The first two rows name a folder that exists, with a trailing slash and with dot segments. The
  // third needs --create to make both levels of new/inner, and its "--" ends the options, so that
  // "-C" is taken as a name.
  const struct {
    std::vector<std::string> args;
    std::string name, path;
  } cases[] = {
      {{"add", "A", "--dir", "guid/"}, "A", sandbox.dir() / "guid"},
      {{"--dir=./guid/../guid", "add", "B"}, "B", sandbox.dir() / "guid"},
      {{"add", "--create", "--dir", "new//inner", "--", "-C"}, "-C", sandbox.dir() / "new/inner"},
  };
  std::string expected;
  for (const auto& c : cases) {
    RunResult run = sandbox.RunDataSourceTool(c.args);  // in the sandbox's folder
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The runs share one file and each appends its section, so the expected text grows with them.
    // A blank line separates sections, but none precedes the first, as the file started empty.
    if (!expected.empty()) expected += "\n";
    expected += "[" + c.name + "]\ntype = STANDARD\npath = " + c.path + "\n";
  }
  EXPECT_EQ(ReadFile(sandbox.DataSourceFile()), expected);
}

// A data-source file kept in a dotfiles folder and linked: the link stays, the
// file it names changes, with its mode.
TEST(DataSourceToolTest, WritesThroughALinkAndKeepsTheMode) {
  Sandbox sandbox;
  std::string dotfiles = sandbox.dir() / "dotfiles";
  mkdir(dotfiles.c_str(), 0755);
  WriteFile(dotfiles + "/datasources.ini", "[Other]\ntype = STANDARD\npath = x\n");
  // A file made afresh under a common umask would be readable by others, so 0600 shows whether the
  // mode was carried over.
  chmod((dotfiles + "/datasources.ini").c_str(), 0600);
  // symlink fails when its path exists, so the sandbox's own file has to go first. The link's
  // target is relative and is resolved from the folder that holds the link.
  unlink(sandbox.DataSourceFile().c_str());
  ASSERT_EQ(symlink("dotfiles/datasources.ini", sandbox.DataSourceFile().c_str()), 0);
  RunResult add = sandbox.RunDataSourceTool({"add", "Orvantis", "--dir", sandbox.DataDir()});
  ASSERT_EQ(add.exit_code, 0) << add.err;
  struct stat st;
  // lstat looks at the link itself, where stat below follows it. Had the tool renamed a new file
  // over the link, this would find a regular file.
  ASSERT_EQ(lstat(sandbox.DataSourceFile().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat((dotfiles + "/datasources.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(dotfiles + "/datasources.ini"),
            "[Other]\ntype = STANDARD\npath = x\n\n[Orvantis]\ntype = STANDARD\npath = " +
                sandbox.DataDir() + "\n");
}

TEST(DataSourceToolTest, RemoveKeepsTheOtherDataSources) {
  Sandbox sandbox;
  sandbox.WriteDataSources(
      "[Orvantis]\ntype = STANDARD\npath = data\n\n[Other]\ntype = STANDARD\npath = x\n");
  // The blank line after the removed section goes with it, so the file then begins at the section
  // that is left.
  ASSERT_EQ(sandbox.RunDataSourceTool({"remove", "orvantis"}).exit_code, 0);
  EXPECT_EQ(ReadFile(sandbox.DataSourceFile()), "[Other]\ntype = STANDARD\npath = x\n");
}

// A file that an editor saved with a UTF-8 byte-order mark: every command
// reads its first section as the program does.
TEST(DataSourceToolTest, EveryCommandReadsAFileThatStartsWithAByteOrderMark) {
  Sandbox sandbox;
  // The escape for the third byte ends at the bracket, which is not a hexadecimal digit. A section
  // header read with the mark still in front would not be recognised as First.
  sandbox.WriteDataSources("\xEF\xBB\xBF[First]\ntype = STANDARD\npath = /\n");
  RunResult list = sandbox.RunDataSourceTool({"list"});
  EXPECT_EQ(list.out, "First\tSTANDARD\t/\t" + sandbox.DataSourceFile() + "\n");
  // Adding what is already defined with the same path is no error: the answer goes to standard
  // output and gives the name as the file spells it.
  RunResult add = sandbox.RunDataSourceTool({"add", "first", "--dir", "/"});
  EXPECT_EQ(add.out, "Data source 'First' is already defined in " + sandbox.DataSourceFile() +
                         ", the same\n");
  // Only the path's value changes; the mark, the section name's letter case and the type stay as
  // they were.
  RunResult set = sandbox.RunDataSourceTool({"set", "first", "path=/tmp"});
  EXPECT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(ReadFile(sandbox.DataSourceFile()),
            "\xEF\xBB\xBF[First]\ntype = STANDARD\npath = /tmp\n");
  RunResult remove = sandbox.RunDataSourceTool({"remove", "first"});
  EXPECT_EQ(remove.exit_code, 0) << remove.err;
  EXPECT_EQ(sandbox.RunDataSourceTool({"list"}).out, "");
}

}  // namespace
}  // namespace orvantis::test
