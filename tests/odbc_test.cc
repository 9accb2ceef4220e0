// SPDX-License-Identifier: MIT
// The stored GUID on ODBC data sources, through real drivers: the SQLite ODBC
// driver on a table file, psqlODBC against the PostgreSQL test server, MariaDB
// Connector/ODBC against the MariaDB test server.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "odbc_targets.h"
#include "past_deadline.h"
#include "pseudo_terminal.h"

namespace orvantis::test {
namespace {

const std::regex kFreshGuid(
    "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
const std::string kCountingShown = NoNoDialogue(kCountingText);
const std::string kNullShown = NoNoDialogue(kNullText);
const std::string kData = "CREATE TABLE scid (Data {bin});\n";

struct TableCase {
  const char* name;
  std::string sql;    // makes the table scid, with the targets' placeholders
  std::string shown;  // the whole console output
  // Where a driver shows otherwise, or its database spells the table
  // otherwise ("" leaves the case out for that driver), by driver name.
  std::map<std::string, std::string> shown_by_driver = {};
  std::map<std::string, std::string> sql_by_driver = {};
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

using TableParam = std::tuple<OdbcDriver, TableCase>;

class OdbcTableTest : public ::testing::TestWithParam<TableParam> {};

TEST_P(OdbcTableTest, ShowsTheFirstRecordAndChangesNothing) {
  const auto& [driver, c] = GetParam();
  const std::string name = DriverName(driver);
  auto sql = c.sql_by_driver.find(name);
  if (sql != c.sql_by_driver.end() && sql->second.empty()) GTEST_SKIP() << "not for " << name;
  auto target = OdbcTarget::Make(driver);
  target->Execute(sql != c.sql_by_driver.end() ? sql->second : c.sql);
  target->Grant("SELECT, INSERT");
  target->UseDsn("orvantis_test", kOdbcUserPassword);
  std::string before = target->TableText();
  RunResult run = target->RunGuid();
  auto shown = c.shown_by_driver.find(name);
  const std::string& expected = shown != c.shown_by_driver.end() ? shown->second : c.shown;
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(target->TableText(), before);
}

// The cases of the shared table of stored-GUID cases run through every driver
// (odbc_tables.cc); these are the ones that only ODBC data sources have.
const TableCase kTableCases[] = {
    // SQLite keeps a text value in a BLOB column as text, and the driver hands
    // it over as its bytes: it cannot be told from 16 bytes. The servers
    // convert such a value when it is stored.
    {"text_value_in_a_binary_field",
     kData + "INSERT INTO scid VALUES ('0123456789abcdef')",
     NoNoDialogue("{33323130-3534-3736-3839-616263646566}"),
     {},
     {{"postgresql", ""}, {"mariadb", ""}}},
    // SQLTables finds views too: a view scid is read as a table.
    {"a_view",
     "CREATE TABLE guids (Data {bin});\nINSERT INTO guids VALUES ({counting});\n"
     "CREATE VIEW scid AS SELECT Data FROM guids",
     kCountingShown},
    // MariaDB keeps tables whose names differ in case apart (on Linux), while
    // its driver's SQLTables matches names without regard to case: two
    // tables match, and neither is taken. SQLite has no such pair of names;
    // psqlODBC matches case and looks in the current schema only.
    {"two_tables_whose_names_differ_in_case",
     kData + "INSERT INTO scid VALUES ({counting});\nCREATE TABLE SCID (Data {bin});\n"
             "GRANT SELECT ON SCID TO orvantis@'%'",
     FailureDialogue("Several tables match scid in the data source's default catalog"),
     {},
     {{"sqlite", ""}, {"postgresql", ""}}},
};

INSTANTIATE_TEST_SUITE_P(Tables, OdbcTableTest,
                         ::testing::Combine(::testing::ValuesIn(kOdbcDrivers),
                                            ::testing::ValuesIn(kTableCases)),
                         [](const ::testing::TestParamInfo<TableParam>& info) {
                           return std::string(DriverName(std::get<0>(info.param))) + "_" +
                                  std::get<1>(info.param).name;
                         });

class OdbcDriverTest : public ::testing::TestWithParam<OdbcDriver> {};

std::string DriverTestName(const ::testing::TestParamInfo<OdbcDriver>& info) {
  return DriverName(info.param);
}

// Through a DSN and through a connection string (on the servers, psqlODBC's
// libpq finds the password in ~/.pgpass; MariaDB has it only in the DSN); with
// columns that fill themselves in.
TEST_P(OdbcDriverTest, AnEmptyTableGetsOneFreshGuidThatLaterRunsShow) {
  struct Case {
    const char* name;
    const char* sql;
    bool dsn;
  };
  const Case cases[] = {
      {"one field through a DSN", "CREATE TABLE scid (Data {bin})", true},
      {"key and default through a connection string",
       "CREATE TABLE scid (id {serial} PRIMARY KEY, Data {bin}, note {key} NOT NULL DEFAULT '')",
       GetParam() == OdbcDriver::kMariadb},
  };
  for (const Case& c : cases) {
    auto target = OdbcTarget::Make(GetParam());
    target->Execute(c.sql);
    target->Grant("SELECT, INSERT");
    if (c.dsn) {
      target->UseDsn("orvantis_test", kOdbcUserPassword);
    } else {
      target->UseConnection();
    }
    RunResult first = target->RunGuid();
    std::string guid = ShownGuid(first);
    ASSERT_TRUE(std::regex_match(guid, kFreshGuid)) << c.name << ": " << first.out;
    EXPECT_EQ(first.out, NoNoDialogue(guid)) << c.name;
    EXPECT_EQ(first.err, "") << c.name;
    EXPECT_EQ(target->RunGuid().out, first.out) << c.name;
    EXPECT_EQ(target->Query("SELECT COUNT(*), {len}(Data) FROM scid GROUP BY 2"), "1|16\n")
        << c.name;
  }
}

// Another program's transaction stores the first record while this run is on
// its way to store its own: the run waits or collides (on the table with a
// one-record key, the key may refuse its insert), rolls back, looks again,
// and shows the other program's GUID.
TEST_P(OdbcDriverTest, ARunThatLosesTheFirstWriteShowsTheWinnersGuid) {
  const char* tables[] = {
      "CREATE TABLE scid (Data {bin})",
      "CREATE TABLE scid (Data {bin}, Slot INT NOT NULL DEFAULT 1 PRIMARY KEY CHECK (Slot = 1))",
  };
  for (const char* table : tables) {
    auto target = OdbcTarget::Make(GetParam());
    target->Execute(table);
    target->Grant("SELECT, INSERT");
    target->UseDsn("orvantis_test", kOdbcUserPassword);
    auto other = target->StartOtherWrite("{ones}");
    Child run(target->GuidRun(""));
    ASSERT_TRUE(other->WaitUntilBlocked(run.pid())) << table << ": the run never met the lock";
    const auto released = std::chrono::steady_clock::now();
    other->Commit();
    RunResult result = run.Wait();
    // The run goes on once the lock is let go, not at the end of a wait of its own.
    EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::seconds(3)) << table;
    EXPECT_EQ(result.out, NoNoDialogue(kOnesText)) << table;
    EXPECT_EQ(result.err, "") << table;
    EXPECT_EQ(target->Query("SELECT COUNT(*) FROM scid"), "1\n") << table;
  }
}

// A table of that name elsewhere (another schema, another database) does not
// count, and nothing is created.
TEST_P(OdbcDriverTest, AnAbsentTableShowsTheNullGuidAndIsNotCreated) {
  auto target = OdbcTarget::Make(GetParam());
  std::string tables;
  switch (GetParam()) {
    case OdbcDriver::kSqlite:
      target->Execute("CREATE TABLE other (Data {bin})");
      tables = "SELECT name FROM sqlite_master WHERE type = 'table'";
      break;
    case OdbcDriver::kPostgresql:
      target->Execute(
          "CREATE SCHEMA elsewhere; CREATE TABLE elsewhere.scid (Data bytea);"
          "GRANT USAGE ON SCHEMA elsewhere TO orvantis; GRANT SELECT ON elsewhere.scid TO "
          "orvantis");
      tables = "SELECT count(*) FROM pg_tables WHERE tablename = 'scid'";
      break;
    case OdbcDriver::kMariadb:
      // The user may use the database, which holds another table.
      target->Execute("CREATE TABLE other (Data {bin});\nGRANT SELECT ON other TO orvantis@'%'");
      // Only this database's: other tests make and drop theirs meanwhile.
      tables =
          "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_NAME = 'scid' AND "
          "TABLE_SCHEMA = DATABASE()";
      break;
  }
  std::string before = target->Query(tables);
  target->UseDsn("orvantis_test", kOdbcUserPassword);
  RunResult run = target->RunGuid();
  EXPECT_EQ(run.out, kNullShown);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(target->Query(tables), before);
}

// A name that no data-source file defines but that odbc.ini knows is an ODBC
// data source, found without regard to case; a data-source file's definition
// comes first.
TEST_P(OdbcDriverTest, ADsnThatOnlyOdbcIniKnowsIsADataSource) {
  auto target = OdbcTarget::Make(GetParam());
  target->Execute(kData + "INSERT INTO scid VALUES ({counting})");
  target->Grant("SELECT, INSERT");
  Sandbox& sandbox = target->sandbox();
  struct Case {
    const char* name;
    const char* dsn;
    std::string file;
    std::string shown;
  };
  const Case cases[] = {
      {"same spelling", "Orvantis", "", kCountingShown},
      {"another case", "ORVANTIS", "[Other]\ntype = STANDARD\npath = data\n", kCountingShown},
      {"the file first", "Orvantis", "[Orvantis]\ntype = STANDARD\npath = nowhere\n",
       FailureDialogue("Cannot reach the directory " + sandbox.dir().path() +
                       "/nowhere of data source 'Orvantis': No such file or directory")},
      {"another name", "Elsewhere", "",
       FailureDialogue("Unknown data source 'Orvantis' (looked in " + sandbox.DataSourceFile() +
                       " and the ODBC data sources)")},
  };
  for (const Case& c : cases) {
    target->WriteDsn(c.dsn, kOdbcUserPassword);
    sandbox.WriteDataSources(c.file);
    RunResult run = target->RunGuid();
    EXPECT_EQ(run.out, c.shown) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
}

// orvantis-datasource adds the data source (a DSN; on SQLite also a connection
// string) and creates the table, in which the first run stores its GUID.
TEST_P(OdbcDriverTest, TheDataSourceToolSetsUpAnOdbcTable) {
  auto target = OdbcTarget::Make(GetParam());
  target->Execute("CREATE TABLE other (Data {bin})");  // the database is there
  if (GetParam() == OdbcDriver::kPostgresql)
    target->Execute("GRANT CREATE ON SCHEMA public TO orvantis");
  if (GetParam() == OdbcDriver::kMariadb) target->Execute("GRANT CREATE ON * TO orvantis@'%'");
  Sandbox& sandbox = target->sandbox();
  target->WriteDsn("orvantis_test", kOdbcUserPassword);
  sandbox.WriteDataSources("");
  std::string file_before = ReadFile(sandbox.DataSourceFile());

  RunResult refused =
      sandbox.RunDataSourceTool({"add", "Orvantis", "--odbc", "DSN=orvantis_test;PWD=secret-word"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err.find("secret-word"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFile(sandbox.DataSourceFile()), file_before);

  RunResult add = sandbox.RunDataSourceTool({"add", "Orvantis", "--odbc-dsn", "orvantis_test"});
  ASSERT_EQ(add.exit_code, 0) << add.err;
  RunResult create = sandbox.RunDataSourceTool({"create-table", "Orvantis"});
  ASSERT_EQ(create.exit_code, 0) << create.err;
  EXPECT_EQ(create.out.rfind("Created the empty GUID table scid (Data ", 0), 0u) << create.out;
  // Run again, the table is described: MariaDB shows it to a user who may read it.
  if (GetParam() == OdbcDriver::kMariadb) target->Grant("SELECT, INSERT");
  RunResult again = sandbox.RunDataSourceTool({"create-table", "Orvantis"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out.rfind("The GUID table scid is already there in data source 'Orvantis'", 0),
            0u)
      << again.out;

  RunResult first = target->RunGuid();
  std::string guid = ShownGuid(first);
  EXPECT_TRUE(std::regex_match(guid, kFreshGuid)) << first.out;
  EXPECT_EQ(target->RunGuid().out, first.out);
  RunResult show = sandbox.RunDataSourceTool({"show", "Orvantis"});
  EXPECT_NE(show.out.find("dsn: orvantis_test\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("table scid.db: GUID " + guid + "\n"), std::string::npos) << show.out;
  RunResult list = sandbox.RunDataSourceTool({"list"});
  EXPECT_EQ(list.out, "Orvantis\tODBC\tDSN=orvantis_test\t" + sandbox.DataSourceFile() + "\n");
  // The table's key refuses a second record, from any writer.
  EXPECT_THROW(target->Execute("INSERT INTO scid (Data) VALUES ({ones})"), std::runtime_error);
  EXPECT_EQ(target->Query("SELECT COUNT(*) FROM scid"), "1\n");
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcDriverTest, ::testing::ValuesIn(kOdbcDrivers),
                         DriverTestName);

// A connection string that holds a password is refused before any driver is
// asked, and the password is not shown.
TEST(OdbcTest, AConnectionThatHoldsAPasswordIsRefused) {
  const char* connections[] = {
      "DRIVER={SQLite3 under test};Database=x;PWD=secret-word",
      "DRIVER={SQLite3 under test};pwd = secret-word;Database=x",
      "DRIVER={SQLite3 under test};Password={secret;word}",
      "DRIVER={SQLite3 under test};Options={UID=a;PWD=secret-word}",
  };
  for (const char* connection : connections) {
    Sandbox sandbox;
    sandbox.WriteDataSources(std::string("[Orvantis]\ntype = ODBC\nconnection = ") + connection +
                             "\n");
    RunResult run = sandbox.RunGuid("");
    EXPECT_EQ(run.out, FailureDialogue("The connection of data source 'Orvantis' holds a "
                                       "password; passwords are never kept with a data source"))
        << connection;
    EXPECT_EQ(run.out.find("secret"), std::string::npos) << connection;
  }
}

// The lookup of DSNs lives in the ODBC module: a program without it (here, a
// copy with no module folder beside it) knows no DSN, and never loads
// unixODBC.
TEST(OdbcTest, WithoutTheModuleADsnIsAnUnknownDataSource) {
  auto target = OdbcTarget::Make(OdbcDriver::kSqlite);
  target->Execute(kData + "INSERT INTO scid VALUES ({counting})");
  target->WriteDsn("Orvantis", "");
  Sandbox& sandbox = target->sandbox();
  sandbox.WriteDataSources("");
  const std::string copy = sandbox.dir() / "orvantis-guid";
  WriteFile(copy, ReadFile(BinDir() + "/orvantis-guid"));
  chmod(copy.c_str(), 0755);
  RunOptions options = target->GuidRun("");
  options.argv = {copy};
  options.env["LD_DEBUG"] = "files";  // the loader lists what it opens on standard error
  RunResult run = RunProgram(options);
  // The driver manager was not asked, and the failure does not say it was.
  EXPECT_EQ(run.out, FailureDialogue("Unknown data source 'Orvantis' (looked in " +
                                     sandbox.DataSourceFile() + ")"));
  EXPECT_EQ(run.err.find("libodbc"), std::string::npos);
  EXPECT_EQ(target->RunGuid().out, kCountingShown);
}

// psqlODBC: the table is the one that the server finds for the unqualified
// name, in the first schema of the search path that holds one. Here the user
// has a schema of its own name, which the default search path names first.
TEST(OdbcTest, PsqlodbcFindsTheTableWhereTheServerFindsItsName) {
  struct Case {
    const char* name;
    std::string sql;
    std::string shown;  // "" for a fresh GUID, stored in public.scid
  };
  const std::string own_schema = "CREATE SCHEMA orvantis AUTHORIZATION orvantis;\n";
  const std::string in_public =
      "CREATE TABLE public.scid (Data bytea);\n"
      "GRANT SELECT, INSERT ON public.scid TO orvantis;\n";
  const Case cases[] = {
      {"a record in public", own_schema + in_public + "INSERT INTO public.scid VALUES ({counting})",
       kCountingShown},
      {"empty in public", own_schema + in_public, ""},
      {"in both schemas",
       own_schema + in_public +
           "INSERT INTO public.scid VALUES ({counting});\n"
           "CREATE TABLE orvantis.scid (Data bytea);\nINSERT INTO orvantis.scid VALUES ({ones});\n"
           "GRANT SELECT ON orvantis.scid TO orvantis",
       NoNoDialogue(kOnesText)},
  };
  for (const Case& c : cases) {
    auto target = OdbcTarget::Make(OdbcDriver::kPostgresql);
    target->Execute(c.sql);
    target->UseDsn("orvantis_test", kOdbcUserPassword);
    RunResult run = target->RunGuid();
    EXPECT_EQ(run.err, "") << c.name;
    if (!c.shown.empty()) {
      EXPECT_EQ(run.out, c.shown) << c.name;
      continue;
    }
    EXPECT_TRUE(std::regex_match(ShownGuid(run), kFreshGuid)) << c.name << ": " << run.out;
    EXPECT_EQ(target->Query("SELECT count(*) FROM public.scid"), "1\n") << c.name;
  }
}

class OdbcLockTest : public ::testing::TestWithParam<OdbcDriver> {};

// Another session's open transaction has inserted into the empty table with
// the one-record key, and the run's first write waits for its lock. Released
// within the run's deadline (3 s here), the run shows what the table holds
// then: the other session's GUID after its commit, a fresh one of its own
// after its rollback. Held past the deadline, the run ends by then with a
// failure that says so, and stores nothing.
TEST_P(OdbcLockTest, AWaitForAnotherSessionsLockEndsByTheDeadline) {
  enum class Release { kNever, kCommit, kRollBack };
  struct Case {
    const char* name;
    Release release;
  };
  const Case cases[] = {
      {"held past the deadline", Release::kNever},
      {"committed after a second", Release::kCommit},
      {"rolled back after a second", Release::kRollBack},
  };
  const std::string table = GetParam() == OdbcDriver::kMariadb ? "`scid`" : "\"scid\"";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = OdbcTarget::Make(GetParam());
    target->Execute(
        "CREATE TABLE scid (Data {bin}, Slot INT NOT NULL DEFAULT 1 PRIMARY KEY CHECK (Slot = 1))");
    target->Grant("SELECT, INSERT");
    target->UseDsn("orvantis_test", kOdbcUserPassword, "deadline = 3\n");
    auto other = target->StartOtherWrite("{ones}");
    const auto start = std::chrono::steady_clock::now();
    Child run(target->GuidRun(""));
    ASSERT_TRUE(other->WaitUntilBlocked(run.pid())) << "the run never met the lock";
    if (c.release != Release::kNever) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      if (c.release == Release::kCommit) other->Commit();
      if (c.release == Release::kRollBack) other->RollBack();
    }
    RunResult result = run.Wait();
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(result.timed_out);
    EXPECT_LE(seconds, 3 + kPastDeadline) << "the run outlived its deadline";
    EXPECT_EQ(result.err, "");
    switch (c.release) {
      case Release::kNever:
        EXPECT_EQ(result.out, FailureDialogue("Another session holds the table " + table +
                                              " and did not release it within the run's "
                                              "deadline of 3 seconds"));
        other->RollBack();
        EXPECT_EQ(target->Query("SELECT COUNT(*) FROM scid"), "0\n");
        break;
      case Release::kCommit:
        EXPECT_EQ(result.out, NoNoDialogue(kOnesText));
        EXPECT_EQ(target->Query("SELECT COUNT(*) FROM scid"), "1\n");
        break;
      case Release::kRollBack:
        EXPECT_TRUE(std::regex_match(ShownGuid(result), kFreshGuid)) << result.out;
        EXPECT_EQ(target->Query("SELECT COUNT(*), {len}(Data) FROM scid GROUP BY 2"), "1|16\n");
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, OdbcLockTest, ::testing::ValuesIn(kOdbcServerDrivers),
                         DriverTestName);

// A table that holds far more than the first record's GUID: a value of 200 MB
// in Data, or 2,000,000 records without a key. The run fetches no more than
// the first record and 17 bytes of its Data (enough to tell that a value is
// too long): it needs little memory, and shows what the table's first record
// says. Each case by driver, as the databases spell them.
struct BoundCase {
  const char* name;
  std::map<OdbcDriver, std::vector<std::string>> sql;  // run one after another
  std::string shown;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

const BoundCase kBoundCases[] = {
    {"a_200_MB_value",
     {{OdbcDriver::kPostgresql,
       {"CREATE TABLE scid (\"Data\" bytea);\n"
        "INSERT INTO scid VALUES (convert_to(repeat('x', 200 * 1024 * 1024), 'SQL_ASCII'))"}},
      // A value that large is made only where sessions may send one (from
      // the next session on).
      {OdbcDriver::kMariadb,
       {"SET GLOBAL max_allowed_packet = GREATEST(@@GLOBAL.max_allowed_packet, 256 * 1024 * 1024)",
        "CREATE TABLE scid (Data LONGBLOB);\n"
        "INSERT INTO scid VALUES (REPEAT('x', 200 * 1024 * 1024))"}}},
     FailureDialogue("Field 'Data' holds 209715200 bytes, not the 16 bytes of a GUID")},
    {"2000000_records_without_a_key",
     {{OdbcDriver::kPostgresql,
       {"CREATE TABLE scid (Data bytea);\nINSERT INTO scid VALUES ({counting});\n"
        "INSERT INTO scid SELECT {ones} FROM generate_series(2, 2000000)"}},
      {OdbcDriver::kMariadb,
       {"CREATE TABLE scid (Data VARBINARY(16));\nINSERT INTO scid VALUES ({counting});\n"
        "INSERT INTO scid SELECT {ones} FROM seq_2_to_2000000"}}},
     kCountingShown},
};

using BoundParam = std::tuple<OdbcDriver, BoundCase>;

class OdbcBoundTest : public ::testing::TestWithParam<BoundParam> {};

TEST_P(OdbcBoundTest, ALargeValueOrTableIsNeverReadWhole) {
  const auto& [driver, c] = GetParam();
  auto target = OdbcTarget::Make(driver);
  for (const std::string& sql : c.sql.at(driver)) target->Execute(sql);
  target->Grant("SELECT, INSERT");
  target->UseDsn("orvantis_test", kOdbcUserPassword);
  RunResult run = target->RunGuid();
  EXPECT_EQ(run.out, c.shown);
  EXPECT_EQ(run.err, "");
  EXPECT_LT(run.max_rss_kb, 64 * 1024) << "the run read more than the first record's GUID";
  RecordProperty("peak_kb", static_cast<int>(run.max_rss_kb));
}

INSTANTIATE_TEST_SUITE_P(Servers, OdbcBoundTest,
                         ::testing::Combine(::testing::ValuesIn(kOdbcServerDrivers),
                                            ::testing::ValuesIn(kBoundCases)),
                         [](const ::testing::TestParamInfo<BoundParam>& info) {
                           return std::string(DriverName(std::get<0>(info.param))) + "_" +
                                  std::get<1>(info.param).name;
                         });

// Another program's transaction that holds the SQLite file with BEGIN
// EXCLUSIVE: nobody else may read it, nor list its tables, until Release().
class ExclusiveLock {
 public:
  explicit ExclusiveLock(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot lock " << path << ": " << sqlite3_errmsg(db_);
    }
  }
  ~ExclusiveLock() { sqlite3_close(db_); }  // rolls back what is still held
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
  void Release() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

struct FileLockCase {
  const char* name;
  bool filled;    // the table holds the counting GUID, else no record
  bool dsn;       // the data source names a DSN, else a connection string
  bool released;  // after a second, else after the run
};

void PrintTo(const FileLockCase& c, std::ostream* os) { *os << c.name; }

class OdbcFileLockTest : public ::testing::TestWithParam<FileLockCase> {};

// Another program holds the SQLite ODBC table file locked, so that the
// driver's catalog lists no table at all. The run never takes that for an
// absent table (the null GUID): it waits within its deadline (2 s here), and
// shows the table's GUID (a fresh one that it stores, in an empty table) once
// the lock goes, or ends by the deadline with a failure that says that the
// database was locked, and the table is as it was.
TEST_P(OdbcFileLockTest, ALockedTableFileIsAWaitNeverAnAbsentTable) {
  const FileLockCase& c = GetParam();
  auto target = OdbcTarget::Make(OdbcDriver::kSqlite);
  target->Execute(kData + (c.filled ? "INSERT INTO scid VALUES ({counting})" : ""));
  const std::string settings = "deadline = 2\n";
  if (c.dsn) {
    target->UseDsn("orvantis_test", "", settings);
  } else {
    target->UseConnection(settings);
  }
  const std::string before = target->Query("SELECT hex(Data) FROM scid");
  RunResult result;
  double seconds = 0;
  {
    ExclusiveLock lock(target->sandbox().TablePath());
    const auto start = std::chrono::steady_clock::now();
    Child run(target->GuidRun(""));
    if (c.released) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      lock.Release();
    }
    result = run.Wait();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  EXPECT_FALSE(result.timed_out);
  EXPECT_LE(seconds, 2 + kPastDeadline) << "the run outlived its deadline";
  EXPECT_EQ(result.err, "");
  if (!c.released) {
    EXPECT_GE(seconds, 1.5) << "the run did not wait for the lock";
    EXPECT_EQ(result.out, FailureDialogue("Another program holds the database locked: "
                                          "[SQLite]database is locked (5)"));
    EXPECT_EQ(target->Query("SELECT hex(Data) FROM scid"), before);
    return;
  }
  if (c.filled) {
    EXPECT_EQ(result.out, kCountingShown);
    return;
  }
  EXPECT_TRUE(std::regex_match(ShownGuid(result), kFreshGuid)) << result.out;
  EXPECT_EQ(target->Query("SELECT COUNT(*), length(Data) FROM scid GROUP BY 2"), "1|16\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sqlite, OdbcFileLockTest,
    ::testing::Values(FileLockCase{"filled_released_through_a_connection", true, false, true},
                      FileLockCase{"empty_released_through_a_dsn", false, true, true},
                      FileLockCase{"filled_held_through_a_dsn", true, true, false},
                      FileLockCase{"empty_held_through_a_connection", false, false, false}),
    [](const ::testing::TestParamInfo<FileLockCase>& info) { return info.param.name; });

class OdbcLoginTest : public ::testing::TestWithParam<OdbcDriver> {};

// What each driver says for a wrong password typed at the prompt.
std::string WrongPasswordMessage(OdbcDriver driver) {
  if (driver == OdbcDriver::kPostgresql) {
    return "failed: FATAL:  password authentication failed for user \"orvantis\"";
  }
  return "Access denied for user 'orvantis'@'127.0.0.1' (using password: YES)";
}

// No password anywhere, or a wrong one in the DSN, and no terminal to ask on:
// a refused login, whatever the driver's own sign of it.
TEST_P(OdbcLoginTest, ALoginThatNobodyCanAnswerIsRefused) {
  auto target = OdbcTarget::Make(GetParam());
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

// The login prompt on the terminal, once: the right password reaches the
// table, a wrong one shows the driver's refusal; neither is echoed.
TEST_P(OdbcLoginTest, TheLoginPromptIsAnsweredOnTheTerminal) {
  auto target = OdbcTarget::Make(GetParam());
  target->Execute(kData + "INSERT INTO scid VALUES ({counting})");
  target->Grant("SELECT, INSERT");
  target->ForgetPasswords();
  target->UseDsn("orvantis_test", "");
  struct Case {
    std::string typed;
    std::string shown_part;
  };
  const Case cases[] = {
      {std::string(kOdbcUserPassword) + "\r", kCountingShown},
      {"not-the-password\r", WrongPasswordMessage(GetParam())},
  };
  for (const Case& c : cases) {
    PseudoTerminal tty;
    RunOptions options = target->GuidRun("n\nn\n\n");
    tty.Attach(&options);
    Child child(options);
    ASSERT_TRUE(tty.WaitFor("Password: ")) << tty.Output();
    tty.Send(c.typed);
    RunResult run = child.Wait();
    const std::string& screen = tty.Output();
    EXPECT_NE(screen.find("User name: orvantis"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("-pw"), std::string::npos) << "echoed";
    EXPECT_EQ(screen.find("not-the"), std::string::npos) << "echoed";
    EXPECT_NE(run.out.find(c.shown_part), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(kOdbcUserPassword), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, OdbcLoginTest, ::testing::ValuesIn(kOdbcServerDrivers),
                         DriverTestName);

}  // namespace
}  // namespace orvantis::test
