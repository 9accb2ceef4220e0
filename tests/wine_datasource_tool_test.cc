// SPDX-License-Identifier: MIT
// orvantis-datasource.exe, the administrator's tool on Windows, under Wine:
// data sources set up, used by orvantis-guid.exe, shown and removed. Wine
// maps this machine's files to the drive Z: ("Z:\..." for "/...").

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sandbox.h"
#include "wine_harness.h"

namespace orvantis::test {
namespace {

// Every "{name}" in `text` replaced by its value.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    const std::string key = "{" + name + "}";
    for (std::size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  }
  return text;
}

// orvantis-datasource.exe with `args`, in the sandbox's folder.
RunResult RunTool(const Sandbox& sandbox, const std::vector<std::string>& args) {
  RunOptions options = sandbox.GuidRun("");
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  return RunProgram(UnderWine(options, "orvantis-datasource"));
}

// The same command line as on Linux: options before or after the command's
// words, as --opt=value or --opt value, '--' ending them; a folder given
// relative, with '/' or in the Linux form is kept in the Windows form.
TEST(WineDataSourceToolTest, AddCreateTableListShowRemove) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
  Sandbox sandbox;
  sandbox.WriteDataSources("");
  const std::string dir = sandbox.dir() / "guid";
  mkdir(dir.c_str(), 0755);
  const std::string ini = sandbox.DataSourceFile();

  struct Step {
    std::vector<std::string> args;
    int exit_code;
    const char* out;             // exactly, with "{dir}", "{ini}" and "{guid}" filled in
    const char* err;             // how standard error starts (never all of it under Wine)
    const char* file = nullptr;  // the data-source file after the step, when given
  };
  const char* const kTry = "\nTry 'orvantis-datasource --help'.\n";
  const std::string usage_error = std::string("orvantis-datasource: {why}") + kTry;
  // "{guid}" is the GUID that orvantis-guid.exe stores after create-table.
  const Step steps[] = {
      {{"add", "Orvantis", "--dir", WinePath(dir)},
       0,
       "Added data source 'Orvantis' (directory {dir}) to {ini}\n",
       "",
       "[Orvantis]\r\ntype = STANDARD\r\npath = {dir}\r\n"},
      {{"create-table", "orvantis"}, 0, "Created the empty GUID table {dir}\\scid.db\n", ""},
      {{"--dir=guid/./../guid/", "add", "Second"},
       0,
       "Added data source 'Second' (directory {dir}) to {ini}\n",
       ""},
      {{"add", "--dir", dir, "--", "-Third"},
       0,
       "Added data source '-Third' (directory {dir}) to {ini}\n",
       ""},
      {{"add", "New"},
       2,
       "",
       "{usage:'add' needs --dir PATH, --odbc-dsn DSN or --odbc CONNECTION}"},
      {{"--postgresql=host=db", "add", "New"},
       2,
       "",
       "{usage:option '--postgresql' is not available on this system: name the server's ODBC "
       "data source with '--odbc-dsn' or '--odbc'}"},
      {{"add", "New", "--dir"}, 2, "", "{usage:option '--dir' requires an argument}"},
      {{"show", "--dir=guid", "Orvantis"}, 2, "", "{usage:'show' takes no option '--dir'}"},
      {{"list"},
       0,
       "Orvantis\tSTANDARD\t{dir}\t{ini}\nSecond\tSTANDARD\t{dir}\t{ini}\n"
       "-Third\tSTANDARD\t{dir}\t{ini}\n",
       ""},
      {{"show", "Orvantis"},
       0,
       "name: Orvantis\ntype: STANDARD\npath: {dir}\ndefined in: {ini}\n"
       "table scid.db: GUID {guid}\n",
       ""},
      {{"remove", "orvantis"}, 0, "Removed data source 'orvantis' from {ini}\n", ""},
      {{"remove", "Second"}, 0, "Removed data source 'Second' from {ini}\n", ""},
      {{"remove", "--", "-third"}, 0, "Removed data source '-third' from {ini}\n", "", ""},
      {{"list"}, 0, "", ""},
      {{"show", "Orvantis"},
       1,
       "",
       "orvantis-datasource: Unknown data source 'Orvantis' (looked in {ini} and the ODBC data "
       "sources)"},
  };

  std::string guid;
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::PrintToString(step.args));
    if (step.args[0] == "show" && step.exit_code == 0 && guid.empty()) {
      RunResult run = RunProgram(UnderWine(sandbox.GuidRun(""), "orvantis-guid"));
      ASSERT_EQ(run.exit_code, 0) << run.out;
      guid = run.out.substr(17, 38);
      ASSERT_EQ(run.out, Crlf(NoNoDialogue(guid)));
      ASSERT_NE(guid, kNullText);
    }
    std::string err = step.err;
    if (err.rfind("{usage:", 0) == 0) {
      err = Fill(usage_error, {{"why", err.substr(7, err.size() - 8)}});
    }
    const std::vector<std::pair<std::string, std::string>> values = {
        {"dir", WinePath(dir)}, {"ini", ini}, {"guid", guid}};
    RunResult run = RunTool(sandbox, step.args);
    EXPECT_EQ(run.exit_code, step.exit_code) << run.err;
    EXPECT_EQ(run.out, Crlf(Fill(step.out, values)));
    EXPECT_EQ(run.err.rfind(Crlf(Fill(err, values)), 0), 0u) << run.err;
    if (step.file != nullptr) {
      EXPECT_EQ(ReadFile(ini), Fill(step.file, values));
    }
  }
}

// The help names what this system has: ODBC for servers, the settings
// folders for the files.
TEST(WineDataSourceToolTest, HelpNamesWhatThisSystemHas) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
  Sandbox sandbox;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"add", "--help"}}) {
    RunResult run = RunTool(sandbox, args);
    EXPECT_EQ(run.exit_code, 0) << args[0];
    EXPECT_EQ(run.out.rfind("Usage: orvantis-datasource ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--odbc-dsn"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("postgresql"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\n'), run.out.find("\r\n") + 1) << "CR LF";
  }
}

// Folders named beyond ASCII, in the ANSI code page (1252 here) and beyond
// it: the tool takes the name from the system's wide command line and writes
// it to the data-source file in UTF-8; the program finds the same folder, and
// so does SQLite.
TEST(WineDataSourceToolTest, FoldersNamedBeyondAscii) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
  // As Linux names them: "café", and a Cyrillic name that code page 1252 lacks.
  for (const std::string name :
       {"caf\xC3\xA9", "\xD0\x96 \xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0"}) {
    SCOPED_TRACE(name);
    Sandbox sandbox;
    sandbox.WriteDataSources("");
    // Wine reads Unix names in the locale's character set.
    sandbox.SetEnv("LANG", "C.UTF-8");
    const std::string dir = sandbox.dir() / name;
    mkdir(dir.c_str(), 0755);
    RunResult add = RunTool(sandbox, {"add", "Orvantis", "--dir", WinePath(dir)});
    ASSERT_EQ(add.exit_code, 0) << add.err;
    EXPECT_EQ(ReadFile(sandbox.DataSourceFile()),
              "[Orvantis]\r\ntype = STANDARD\r\npath = " + WinePath(dir) + "\r\n");
    RunResult create = RunTool(sandbox, {"create-table", "Orvantis"});
    ASSERT_EQ(create.exit_code, 0) << create.err;
    struct stat table;
    EXPECT_EQ(stat((dir + "/scid.db").c_str(), &table), 0)
        << "the table file is in the named folder";

    RunResult run = RunProgram(UnderWine(sandbox.GuidRun(""), "orvantis-guid"));
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const std::string guid = run.out.substr(17, 38);
    EXPECT_NE(guid, kNullText);
    RunResult again = RunProgram(UnderWine(sandbox.GuidRun(""), "orvantis-guid"));
    EXPECT_EQ(again.out, Crlf(NoNoDialogue(guid)));
  }
}

// A DSN of the driver manager (the host's unixODBC, reached through Wine's
// odbc32): added, its table created through the ODBC engine, used by
// orvantis-guid.exe and shown.
TEST(WineDataSourceToolTest, SetsUpAnOdbcDataSource) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
  Sandbox sandbox;
  sandbox.WriteDataSources("");
  const std::string odbc = sandbox.dir() / "odbc";
  mkdir(odbc.c_str(), 0755);
  WriteFile(odbc + "/odbcinst.ini",
            "[SQLite3 under test]\nDriver = " ORVANTIS_ODBC_DRIVER_DIR "/libsqlite3odbc.so\n");
  WriteFile(odbc + "/odbc.ini",
            "[orvantis_test]\nDriver = SQLite3 under test\nDatabase = " + odbc + "/guid.sqlite\n");
  sandbox.SetEnv("ODBCSYSINI", odbc);
  sandbox.SetEnv("ODBCINI", odbc + "/odbc.ini");
  const std::string ini = sandbox.DataSourceFile();
  RunResult add = RunTool(sandbox, {"add", "--odbc-dsn=orvantis_test", "Orvantis"});
  EXPECT_EQ(add.exit_code, 0) << add.err;
  EXPECT_EQ(add.out,
            Crlf("Added data source 'Orvantis' (ODBC DSN orvantis_test) to " + ini + "\n"));
  RunResult create = RunTool(sandbox, {"create-table", "Orvantis"});
  EXPECT_EQ(create.exit_code, 0) << create.err;
  EXPECT_EQ(create.out.rfind("Created the empty GUID table scid (Data ", 0), 0u) << create.out;
  RunResult again = RunTool(sandbox, {"create-table", "Orvantis"});
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.out.rfind("The GUID table scid is already there in data source 'Orvantis'", 0),
            0u)
      << again.out;

  RunResult run = RunProgram(UnderWine(sandbox.GuidRun(""), "orvantis-guid"));
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string guid = run.out.substr(17, 38);
  EXPECT_EQ(run.out, Crlf(NoNoDialogue(guid)));
  EXPECT_NE(guid, kNullText);
  RunResult show = RunTool(sandbox, {"show", "Orvantis"});
  EXPECT_EQ(show.out, Crlf("name: Orvantis\ntype: ODBC\ndsn: orvantis_test\ndefined in: " + ini +
                           "\ntable scid.db: GUID " + guid + "\n"));
  RunResult list = RunTool(sandbox, {"list"});
  EXPECT_EQ(list.out, Crlf("Orvantis\tODBC\tDSN=orvantis_test\t" + ini + "\n"));
}

}  // namespace
}  // namespace orvantis::test
