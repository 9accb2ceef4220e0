// The stored GUID on directory data sources with SQLite table files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "sandbox.h"

namespace orvantis::test {
namespace {

constexpr const char* kCountingHex = "000102030405060708090A0B0C0D0E0F";

struct TableCase {
  const char* name;
  const char* sql;    // makes scid.db
  std::string shown;  // the whole console output
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class StoredGuidTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(StoredGuidTableTest, ShowsTheFirstRecordAndChangesNothing) {
  const TableCase& c = GetParam();
  Sandbox sandbox;
  sandbox.MakeSqliteTable(c.sql);
  std::string before = ReadFile(sandbox.TablePath());
  RunResult run = sandbox.RunGuid("");
  EXPECT_EQ(run.out, c.shown);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(ReadFile(sandbox.TablePath()), before);
}

const std::string kCountingShown = NoNoDialogue(kCountingText);
const std::string kNullShown = NoNoDialogue(kNullText);

INSTANTIATE_TEST_SUITE_P(
    Tables, StoredGuidTableTest,
    ::testing::Values(
        TableCase{"stored",
                  "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
                  "(x'000102030405060708090A0B0C0D0E0F')",
                  kCountingShown},
        TableCase{"field_name_in_capitals",
                  "CREATE TABLE scid (DATA BLOB); INSERT INTO scid VALUES "
                  "(x'000102030405060708090A0B0C0D0E0F')",
                  kCountingShown},
        TableCase{"blank", "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (NULL)",
                  kNullShown},
        TableCase{"storage_order_without_key",
                  "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
                  "(x'000102030405060708090A0B0C0D0E0F'), (x'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF')",
                  kCountingShown},
        TableCase{
            "primary_key_order",
            "CREATE TABLE scid (k TEXT PRIMARY KEY, Data BLOB); INSERT INTO scid VALUES ('b', "
            "x'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF'), ('a', x'000102030405060708090A0B0C0D0E0F')",
            kCountingShown},
        TableCase{"composite_key_order",
                  "CREATE TABLE scid (a INT, b INT, Data BLOB, PRIMARY KEY (b, a)); INSERT INTO "
                  "scid VALUES (1, 2, x'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF'), (2, 1, "
                  "x'000102030405060708090A0B0C0D0E0F')",
                  kCountingShown},
        TableCase{"no_data_field",
                  "CREATE TABLE scid (Other BLOB); INSERT INTO scid VALUES (x'00')",
                  FailureDialogue("Field 'Data' not found")},
        TableCase{"wrong_length",
                  "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
                  "(x'000102030405060708090A0B0C0D0E0F1011')",
                  FailureDialogue("Field 'Data' holds 18 bytes, not the 16 bytes of a GUID")},
        TableCase{"text_value",
                  "CREATE TABLE scid (Data); INSERT INTO scid VALUES ('0123456789abcdef')",
                  FailureDialogue("Field 'Data' holds a text value, not the 16 bytes of a GUID")},
        TableCase{"empty_without_data_field", "CREATE TABLE scid (Other BLOB)",
                  FailureDialogue("Field 'Data' not found")},
        TableCase{"empty_with_a_required_field",
                  "CREATE TABLE scid (Data BLOB, Name TEXT NOT NULL)",
                  FailureDialogue("Field 'Name' must have a value")},
        TableCase{"empty_with_a_generated_data_field",
                  "CREATE TABLE scid (x BLOB, Data BLOB GENERATED ALWAYS AS (x))",
                  FailureDialogue("Field 'Data' cannot be modified")}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(StoredGuidTest, AnEmptyTableGetsOneFreshGuidThatLaterRunsShow) {
  const char* tables[] = {
      "CREATE TABLE scid (Data BLOB)",
      "CREATE TABLE scid (id INTEGER PRIMARY KEY, Data BLOB, Note TEXT NOT NULL DEFAULT '')",
  };
  for (const char* sql : tables) {
    Sandbox sandbox;
    sandbox.MakeSqliteTable(sql);
    RunResult first = sandbox.RunGuid("");
    std::string guid = ShownGuid(first);
    ASSERT_TRUE(std::regex_match(guid, std::regex("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-"
                                                  "[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}")))
        << first.out;
    EXPECT_EQ(first.out, NoNoDialogue(guid));
    EXPECT_EQ(sandbox.RunGuid("").out, first.out);
    EXPECT_EQ(sandbox.Query("SELECT count(*), length(Data) FROM scid"), "1|16\n");
  }
}

TEST(StoredGuidTest, AnAbsentTableShowsTheNullGuidAndIsNotCreated) {
  Sandbox sandbox;
  EXPECT_EQ(sandbox.RunGuid("").out, NoNoDialogue(kNullText));
  struct stat st;
  EXPECT_NE(stat(sandbox.TablePath().c_str(), &st), 0);

  mkdir(sandbox.TablePath().c_str(), 0755);  // a directory is no table
  EXPECT_EQ(sandbox.RunGuid("").out, NoNoDialogue(kNullText));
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

TEST(StoredGuidTest, AFileWithoutTheTableIsAFailure) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE other (Data BLOB)");
  EXPECT_EQ(sandbox.RunGuid("").out,
            FailureDialogue("Table file " + sandbox.TablePath() + " holds no table named scid"));
}

// A table file that can only be read reads as usual and refuses to store.
TEST(StoredGuidTest, AReadOnlyTableReadsButDoesNotStore) {
  struct Case {
    const char* name;
    std::string sql;
    std::string shown;
  };
  const Case cases[] = {
      {"holding a record",
       std::string("CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (x'") + kCountingHex +
           "')",
       kCountingShown},
      {"empty", "CREATE TABLE scid (Data BLOB)",
       FailureDialogue("Cannot modify a read-only dataset")},
  };
  for (const Case& c : cases) {
    Sandbox sandbox;
    sandbox.MakeSqliteTable(c.sql);
    std::string before = ReadFile(sandbox.TablePath());
    chmod(sandbox.TablePath().c_str(), 0444);
    chmod(sandbox.DataDir().c_str(), 0555);
    RunOptions options = sandbox.GuidRun("");
    options.before_exec = DropFileModeOverride;
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.out, c.shown) << c.name;
    EXPECT_EQ(ReadFile(sandbox.TablePath()), before) << c.name;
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
      {"inline comment", "[Orvantis] ; the GUID\ntype = STANDARD ; a directory\npath = data\n",
       kCountingShown},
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
      {"a bad line", "[Orvantis]\ntype = STANDARD\npath data\n",
       FailureDialogue("Data source file " + ds +
                       ", line 3: not a setting, a [section] or a "
                       "comment")},
      {"an unknown setting", "[Orvantis]\ntype = STANDARD\npaht = data\n",
       FailureDialogue("Data source file " + ds + ", line 3: unknown setting 'paht'")},
      {"a password", "[Orvantis]\ntype = STANDARD\npath = data\npassword = x\n",
       FailureDialogue("Data source file " + ds +
                       ", line 4: passwords are never kept in this file")},
      {"a line too long", "[Orvantis]\ntype = STANDARD\npath = " + std::string(250, 'd') + "\n",
       FailureDialogue("Data source file " + ds + ", line 3: longer than 199 characters")},
      {"no type", "[Orvantis]\npath = data\n",
       FailureDialogue("Data source file " + ds + ": data source 'Orvantis' has no type")},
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
}

}  // namespace
}  // namespace orvantis::test
