// The stored GUID on directory data sources with SQLite table files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "sandbox.h"
#include "stored_guid_cases.h"

namespace orvantis::test {
namespace {

constexpr const char* kCountingHex = "000102030405060708090A0B0C0D0E0F";

const Engine kSqlite = {"SQLite", MakeSqliteTables};

INSTANTIATE_TEST_SUITE_P(SQLite, StoredGuidCaseTest, CasesOn(kSqlite), CaseName);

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
