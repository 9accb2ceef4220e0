// SPDX-License-Identifier: MIT
// The stored GUID on directory data sources with SQLite table files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "past_deadline.h"
#include "sandbox.h"
#include "stored_guid_cases.h"

namespace orvantis::test {
namespace {

constexpr const char* kCountingHex = "000102030405060708090A0B0C0D0E0F";

const Engine kSqlite = {"SQLite", MakeSqliteTables};

INSTANTIATE_TEST_SUITE_P(SQLite, StoredGuidCaseTest, CasesOn(kSqlite), CaseName);

// A case that names an engine by a name that no engine has is found out: it
// would give that engine the common outcome and pass without testing it.
TEST(StoredGuidCasesTest, AMisspeltEngineNameIsFoundOut) {
  EXPECT_EQ(UnknownEngines(StoredGuidCases()), std::vector<std::string>{});
  const std::vector<StoredGuidCase> misspelt = {
      {"blank",
       {{{"Data"}}, {{std::nullopt}}},
       Shows(NoNoDialogue(kNullText)),
       {{"Paradox", StoresAFresh()}, {"PostgreSql", StoresAFresh()}}}};
  EXPECT_EQ(UnknownEngines(misspelt), std::vector<std::string>{"blank: PostgreSql"});
}

const std::string kCountingShown = NoNoDialogue(kCountingText);
const std::string kNullShown = NoNoDialogue(kNullText);

TEST(StoredGuidTest, AnAbsentTableShowsTheNullGuidAndIsNotCreated) {
  Sandbox sandbox;
  EXPECT_EQ(sandbox.RunGuid("").out, NoNoDialogue(kNullText));
  struct stat st;
  EXPECT_NE(stat(sandbox.TablePath().c_str(), &st), 0);

  mkdir(sandbox.TablePath().c_str(), 0755);  // a directory is no table
  EXPECT_EQ(sandbox.RunGuid("").out, NoNoDialogue(kNullText));
}

// A run killed at any moment of its first write leaves a table that the next
// run opens sound, either empty or with one whole record; a GUID is shown
// only once it is stored.
TEST(StoredGuidTest, ARunKilledDuringItsFirstWriteLeavesASoundTable) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  const std::string empty = ReadFile(sandbox.TablePath());
  const std::string journal = sandbox.TablePath() + "-journal";
  // The kills are spread over the time that a whole first run takes here.
  auto start = std::chrono::steady_clock::now();
  ASSERT_NE(ShownGuid(sandbox.RunGuid("")), "");
  double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  constexpr int kRuns = 100;
  int stored = 0, journals_left = 0;
  for (int i = 0; i < kRuns; ++i) {
    WriteFile(sandbox.TablePath(), empty);
    unlink(journal.c_str());
    char delay[32];
    std::snprintf(delay, sizeof delay, "%.4f", 0.0005 + whole * 1.2 * i / kRuns);
    RunOptions options = sandbox.GuidRun("");
    options.argv.insert(options.argv.begin(), {"/usr/bin/timeout", "-s", "KILL", delay});
    RunResult run = RunProgram(options);
    journals_left += access(journal.c_str(), F_OK) == 0 ? 1 : 0;
    // Opened for writing, as the next run opens it: a journal left behind is
    // rolled back first.
    EXPECT_EQ(sandbox.Query("PRAGMA integrity_check", true), "ok\n") << delay;
    std::string records = sandbox.Query("SELECT count(*), hex(max(Data)) FROM scid", true);
    ASSERT_TRUE(records == "0|\n" || records.starts_with("1|")) << delay << ": " << records;
    std::string guid = ShownGuid(run);
    if (!guid.empty()) {  // shown only once it is stored
      EXPECT_EQ(BytesOfHexLines(sandbox.Query("SELECT hex(Data) FROM scid", true)),
                std::vector<std::string>{ImageOf(guid)})
          << delay;
    }
    stored += records.starts_with("1|") ? 1 : 0;
  }
  RecordProperty("stored", stored);
  RecordProperty("journals_left", journals_left);
}

TEST(StoredGuidTest, TheTableFileIsFoundWithoutRegardToCase) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable(
      std::string("CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (x'") + kCountingHex +
      "')");
  rename(sandbox.TablePath().c_str(), (sandbox.DataDir() + "/SCID.DB").c_str());
  EXPECT_EQ(sandbox.RunGuid("").out, kCountingShown);

  // Two names that match only without regard to case: no way to choose.
  WriteFile(sandbox.DataDir() + "/Scid.Db", ReadFile(sandbox.DataDir() + "/SCID.DB"));
  EXPECT_EQ(sandbox.RunGuid("").out,
            FailureDialogue("Several files in " + sandbox.DataDir() +
                            " match table scid.db without regard to case"));
}

// A damaged table file is reported and left byte for byte as it was.
TEST(StoredGuidTest, ADamagedTableFileIsAFailureAndStaysUntouched) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable(
      std::string("CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (x'") + kCountingHex +
      "')");
  std::string good = ReadFile(sandbox.TablePath());
  struct Case {
    const char* name;
    std::string content;
    std::string message;
  };
  std::string path = sandbox.TablePath();
  std::string bad_header = good;
  bad_header[100] = '\x7f';  // the first page is no longer a valid b-tree page
  const Case cases[] = {
      {"zero length", "", "Table file " + path + " is empty: it is not a table"},
      {"not a database", std::string(4096, 'x'),
       "Table file " + path + " is not a table of a known kind"},
      {"truncated", good.substr(0, 1024),
       "Cannot open table " + path + ": database disk image is malformed"},
      {"damaged first page", bad_header,
       "Cannot open table " + path + ": database disk image is malformed"},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.content);
    EXPECT_EQ(sandbox.RunGuid("").out, FailureDialogue(c.message)) << c.name;
    EXPECT_EQ(ReadFile(path), c.content) << c.name;
  }
}

// A table file is found without waiting and must be a regular file; a name
// whose target cannot be reached is no absent table (an unmounted share).
TEST(StoredGuidTest, ATableFileThatIsNoRegularFileOrCannotBeReachedIsAFailure) {
  Sandbox sandbox;
  const std::string path = sandbox.TablePath();
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string message;
  };
  const Case cases[] = {
      {"a FIFO", [&] { mkfifo(path.c_str(), 0644); },
       "Cannot open table " + path + ": it is not a regular file"},
      {"a link to a device", [&] { symlink("/dev/zero", path.c_str()); },
       "Cannot open table " + path + ": it is not a regular file"},
      {"a link whose target is missing",
       [&] { symlink((sandbox.dir() / "unmounted/scid.db").c_str(), path.c_str()); },
       "Cannot look for table " + path + ": it is a link whose target is missing"},
      {"a loop of links", [&] { symlink(path.c_str(), path.c_str()); },
       "Cannot look for table " + path + ": Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(path.c_str());
    c.make();
    RunOptions options = sandbox.GuidRun("");
    options.timeout_seconds = 20;  // a hang guard
    RunResult run = RunProgram(options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.out, FailureDialogue(c.message));
    options.argv = {BinDir() + "/orvantis-datasource", "show", "Orvantis"};
    RunResult show = RunProgram(options);
    EXPECT_FALSE(show.timed_out);
    EXPECT_EQ(show.exit_code, 1);
    EXPECT_EQ(show.err, "orvantis-datasource: " + c.message + "\n");
  }
}

TEST(StoredGuidTest, AFileWithoutTheTableIsAFailure) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE other (Data BLOB)");
  EXPECT_EQ(sandbox.RunGuid("").out,
            FailureDialogue("Table file " + sandbox.TablePath() + " holds no table named scid"));
}

// A key that refuses the insert means that another writer's record holds it;
// where none shows (here a view whose trigger stores into a hidden table that
// holds the key already), the refusal is the run's failure, never the null
// GUID, and nothing is stored.
TEST(StoredGuidTest, AKeyRefusalWithNoRecordToShowIsAFailure) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable(
      "CREATE TABLE kept (k TEXT PRIMARY KEY, Data BLOB);"
      "INSERT INTO kept VALUES ('one', NULL);"
      "CREATE VIEW scid AS SELECT Data FROM kept WHERE k <> 'one';"
      "CREATE TRIGGER keep INSTEAD OF INSERT ON scid BEGIN "
      "INSERT INTO kept VALUES ('one', NEW.Data); END");
  EXPECT_EQ(sandbox.RunGuid("").out, FailureDialogue("Cannot write table " + sandbox.TablePath() +
                                                     ": UNIQUE constraint failed: kept.k"));
  EXPECT_EQ(sandbox.Query("SELECT k, Data IS NULL FROM kept"), "one|1\n");
}

// A table in a folder that cannot be written reads as usual, unless SQLite
// needs to write beside it to read at all: a hot journal of an interrupted
// write to roll back, a WAL index to create. That is said, not "read-only".
TEST(StoredGuidTest, ATableThatNeedsItsFolderToBeReadSaysWhy) {
  const std::string record = std::string("INSERT INTO scid VALUES (x'") + kCountingHex + "');";
  struct Case {
    const char* name;
    std::function<void(const Sandbox&)> make;
    std::string message;  // "@" stands for the table's path
  };
  const Case cases[] = {
      {"a hot journal",
       [&](const Sandbox& sandbox) {
         sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB);" + record);
         // A copy of the file and its journal in the middle of a write that
         // spilled to the file: what a crash leaves.
         std::string table = sandbox.TablePath();
         sqlite3* db = nullptr;
         sqlite3_open(table.c_str(), &db);
         sqlite3_exec(db,
                      "PRAGMA cache_size = 1; BEGIN IMMEDIATE; WITH RECURSIVE r(n) AS (SELECT 1 "
                      "UNION ALL SELECT n + 1 FROM r WHERE n < 200) INSERT INTO scid SELECT "
                      "randomblob(900) FROM r",
                      nullptr, nullptr, nullptr);
         std::string image = ReadFile(table), journal = ReadFile(table + "-journal");
         sqlite3_close(db);  // rolls back and removes the journal
         WriteFile(table, image);
         WriteFile(table + "-journal", journal);
       },
       "Table @ needs recovery: a write to it was interrupted, and its journal cannot be rolled "
       "back where the table or its folder cannot be written"},
      {"a WAL table without its index",
       [&](const Sandbox& sandbox) {
         sandbox.MakeSqliteTable("PRAGMA journal_mode = WAL; CREATE TABLE scid (Data BLOB);" +
                                 record);
       },
       "Cannot read table @: its WAL index cannot be created where its folder cannot be "
       "written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    c.make(sandbox);
    chmod(sandbox.TablePath().c_str(), 0444);
    chmod(sandbox.DataDir().c_str(), 0555);
    std::string before = ReadFile(sandbox.TablePath());
    RunOptions options = sandbox.GuidRun("");
    options.before_exec = DropFileModeOverride;
    std::string message = c.message;
    message.replace(message.find('@'), 1, sandbox.TablePath());
    EXPECT_EQ(RunProgram(options).out, FailureDialogue(message));
    EXPECT_EQ(ReadFile(sandbox.TablePath()), before);
  }
}

TEST(StoredGuidTest, DataSourcesAreFoundAsTheirFilesSay) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable(
      std::string("CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (x'") + kCountingHex +
      "')");
  struct Case {
    const char* name;
    std::string file;
    std::string shown;
  };
  const std::string ds = sandbox.DataSourceFile();
  const Case cases[] = {
      {"name without regard to case", "[ORVANTIS]\nTYPE = standard\npath = data\n", kCountingShown},
      {"relative path from the file's folder", "[Orvantis]\ntype = STANDARD\npath = data\n",
       kCountingShown},
      {"empty path is the current directory", "[Orvantis]\ntype = STANDARD\npath =\n", kNullShown},
      {"other source only", "[Other]\ntype = STANDARD\npath = data\n",
       FailureDialogue("Unknown data source 'Orvantis' (looked in " + ds +
                       " and the ODBC data sources)")},
      {"missing directory", "[Orvantis]\ntype = STANDARD\npath = nowhere\n",
       FailureDialogue("Cannot reach the directory " + sandbox.dir().path() +
                       "/nowhere of data source 'Orvantis': No such file or directory")},
      {"a file for a directory", "[Orvantis]\ntype = STANDARD\npath = datasources.ini\n",
       FailureDialogue("Cannot reach the directory " + ds +
                       " of data source 'Orvantis': "
                       "not a directory")},
      // The reading of the file's text is tested beside it (data_source_test.cc):
      // here, that a run reads it and shows its failure.
      {"a bad line", "[Orvantis]\ntype = STANDARD\npath data\n",
       FailureDialogue("Data source file " + ds +
                       ", line 3: not a setting, a [section] or a "
                       "comment")},
      {"a data source defined twice",
       "[Orvantis]\ntype = STANDARD\npath = data\n\n[orvantis]\ntype = STANDARD\npath = x\n",
       FailureDialogue("Data source file " + ds +
                       ", lines 1 and 5: data source 'orvantis' is defined twice")},
  };
  for (const Case& c : cases) {
    sandbox.WriteDataSources(c.file);
    EXPECT_EQ(sandbox.RunGuid("").out, c.shown) << c.name;
  }
}

TEST(StoredGuidTest, AMissingDataSourceFileNamedByTheSettingIsAFailure) {
  Sandbox sandbox;
  RunOptions options = sandbox.GuidRun("");
  options.env["ORVANTIS_DATASOURCES"] = sandbox.dir() / "missing.ini";
  EXPECT_EQ(RunProgram(options).out,
            FailureDialogue("Cannot read the data source file " + (sandbox.dir() / "missing.ini") +
                            ": No such file or directory"));
}

// A data-source file is a few lines of text: a device or a huge file is
// refused without being read into memory, and a FIFO that nobody writes to
// does not keep the run waiting.
TEST(StoredGuidTest, ADataSourceFileThatIsNoSmallTextIsAFailure) {
  Sandbox sandbox;
  const std::string huge = sandbox.dir() / "huge.ini";
  WriteFile(huge, "");
  ASSERT_EQ(truncate(huge.c_str(), 2LL << 30), 0);  // sparse: costs no disk
  const std::string fifo = sandbox.dir() / "fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  auto too_large = [](const std::string& file) {
    return FailureDialogue("Cannot read the data source file " + file +
                           ": it holds more than 1048576 bytes");
  };
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/zero", too_large("/dev/zero")},
      {huge, too_large(huge)},
      {fifo, FailureDialogue("Cannot read the data source file " + fifo +
                             ": it is not a regular file, and its content did not arrive within "
                             "5 seconds")},
  };
  for (const auto& [file, shown] : cases) {
    RunOptions options = sandbox.GuidRun("");
    options.env["ORVANTIS_DATASOURCES"] = file;
    options.timeout_seconds = 30;  // a hang guard
    RunResult run = RunProgram(options);
    EXPECT_FALSE(run.timed_out) << file;
    EXPECT_EQ(run.out, shown) << file;
    EXPECT_LT(run.max_rss_kb, 64 * 1024) << file;
  }
}

// A pipe is read when its content arrives: ORVANTIS_DATASOURCES=<(...) works.
TEST(StoredGuidTest, ADataSourceFileFromAPipeIsRead) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable(
      std::string("CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (x'") + kCountingHex +
      "')");
  const std::string content = "[Orvantis]\ntype = STANDARD\npath = " + sandbox.DataDir() + "\n";

  RunOptions from_shell = sandbox.GuidRun("");
  from_shell.env["ORVANTIS_DATASOURCES"] = "/dev/fd/63";  // what bash passes for <(...)
  from_shell.before_exec = [&content] {
    int fds[2];
    if (pipe(fds) != 0 || dup2(fds[0], 63) != 63) _exit(126);
    if (write(fds[1], content.data(), content.size()) < 0) _exit(126);
    close(fds[1]);
    if (fds[0] != 63) close(fds[0]);
  };
  EXPECT_EQ(RunProgram(from_shell).out, kCountingShown);

  const std::string fifo = sandbox.dir() / "fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  RunOptions from_fifo = sandbox.GuidRun("");
  from_fifo.env["ORVANTIS_DATASOURCES"] = fifo;
  Child child(from_fifo);
  int writer = open(fifo.c_str(), O_WRONLY);  // waits for the run to open it
  ASSERT_GE(writer, 0);
  usleep(100 * 1000);  // the content comes a moment later
  ASSERT_EQ(write(writer, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(writer);
  EXPECT_EQ(child.Wait().out, kCountingShown);
}

TEST(StoredGuidTest, TheUsersFileComesBeforeTheSystemsFile) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable(
      std::string("CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (x'") + kCountingHex +
      "')");
  std::string config = sandbox.dir() / "config";
  mkdir(config.c_str(), 0755);
  mkdir((config + "/orvantis").c_str(), 0755);
  WriteFile(config + "/orvantis/datasources.ini",
            "[Orvantis]\ntype = STANDARD\npath = " + sandbox.DataDir() + "\n");
  RunOptions options = sandbox.GuidRun("");
  options.env.erase("ORVANTIS_DATASOURCES");
  options.env["XDG_CONFIG_HOME"] = config;
  EXPECT_EQ(RunProgram(options).out, kCountingShown);

  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say: the home's
  // .config is used.
  std::string home_config = sandbox.dir() / "home/.config";
  mkdir(home_config.c_str(), 0755);
  mkdir((home_config + "/orvantis").c_str(), 0755);
  WriteFile(home_config + "/orvantis/datasources.ini",
            "[Orvantis]\ntype = STANDARD\npath = " + sandbox.DataDir() + "\n");
  WriteFile(config + "/orvantis/datasources.ini", "[Orvantis]\ntype = STANDARD\npath = /nowhere\n");
  options.env["XDG_CONFIG_HOME"] = "config";
  EXPECT_EQ(RunProgram(options).out, kCountingShown);
}

// Without HOME (a service, a cron job) the home folder comes from the password
// database, never from "/".
TEST(StoredGuidTest, WithoutHomeTheUsersFileIsInTheHomeOfThePasswordDatabase) {
  passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  const std::string user_file = std::string(entry->pw_dir) + "/.config/orvantis/datasources.ini";
  struct stat st;
  if (stat(user_file.c_str(), &st) == 0 || stat(ORVANTIS_SYSTEM_DATASOURCES, &st) == 0) {
    GTEST_SKIP() << "this machine has data-source files of its own";
  }
  Sandbox sandbox;
  RunOptions options = sandbox.GuidRun("");
  options.env.erase("ORVANTIS_DATASOURCES");
  options.env.erase("HOME");
  EXPECT_EQ(RunProgram(options).out,
            FailureDialogue("Unknown data source 'Orvantis' (looked in " + user_file + ", " +
                            ORVANTIS_SYSTEM_DATASOURCES + " and the ODBC data sources)"));
}

// Only the field "Data" is fetched, and its bytes only when they are the 16
// of a GUID: neither a large value nor many fields cost memory or fail.
TEST(StoredGuidTest, ALargeValueCostsNoMemory) {
  struct Case {
    const char* name;
    std::string sql;
    std::string shown;
  };
  const Case cases[] = {
      {"in another field",
       "CREATE TABLE scid (Data BLOB, Other BLOB); INSERT INTO scid VALUES "
       "(x'000102030405060708090A0B0C0D0E0F', zeroblob(64 * 1024 * 1024))",
       kCountingShown},
      {"in the field Data",
       "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (zeroblob(64 * 1024 * 1024))",
       FailureDialogue("Field 'Data' holds 67108864 bytes, not the 16 bytes of a GUID")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    sandbox.MakeSqliteTable(c.sql);
    RunResult run = sandbox.RunGuid("");
    EXPECT_EQ(run.out, c.shown);
    // Far below the value's 64 MiB, sanitizers' shadow memory included.
    EXPECT_LT(run.max_rss_kb, 48 * 1024);
  }
}

// A read that does not end (a view over an endless query) is ended at the
// run's deadline.
TEST(StoredGuidTest, AReadThatDoesNotEndIsEnded) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable(
      "CREATE VIEW scid AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
      "SELECT NULL AS Data FROM r WHERE n < 0");
  RunOptions options = sandbox.GuidRun("");
  options.argv.push_back("--deadline=1.5");
  options.timeout_seconds = 60;  // a hang guard
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunProgram(options);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(run.timed_out);
  EXPECT_LE(took, 1.5 + kPastDeadline);
  EXPECT_EQ(run.out,
            FailureDialogue("Cannot read table " + sandbox.TablePath() +
                            ": the read did not finish within the run's deadline of 1.5 seconds"));
}

}  // namespace
}  // namespace orvantis::test
