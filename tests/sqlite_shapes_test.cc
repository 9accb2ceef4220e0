// SPDX-License-Identifier: MIT
// SQLite tables of shapes that only SQL gives (views, WITHOUT ROWID tables,
// keys with their own collation or direction, declared types that are no
// type), values that are short or long for the one read that serves a run,
// and the first write's syncs to disk.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sandbox.h"
#include "stored_guid_cases.h"

namespace orvantis::test {
namespace {

const std::string kCounting = "x'000102030405060708090A0B0C0D0E0F'";
const std::string kOnes = "x'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF'";

struct ShapeCase {
  const char* name;
  std::string sql;
  // The whole console output ("@" stands for the table's path), the table
  // left as it was; empty: a fresh GUID is shown and stored.
  std::string shown;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

const std::string kCountingShown = NoNoDialogue(kCountingText);

std::string Refused(const std::string& why) { return FailureDialogue(why); }

const ShapeCase kShapes[] = {
    // The first record in the default order: the key's order, with the key's
    // own collation, ascending whatever the key's declared direction; storage
    // order holds the other record first in each.
    {"view_over_a_table",
     "CREATE TABLE rows (Data BLOB); INSERT INTO rows VALUES (" + kCounting +
         "); CREATE VIEW scid AS SELECT Data FROM rows",
     kCountingShown},
    {"without_rowid_key_after_its_records",
     "CREATE TABLE scid (k TEXT PRIMARY KEY, Data BLOB) WITHOUT ROWID; INSERT INTO scid VALUES "
     "('b', " +
         kOnes + "), ('a', " + kCounting + ")",
     kCountingShown},
    {"key_of_its_own_collation",
     "CREATE TABLE scid (k TEXT PRIMARY KEY COLLATE NOCASE, Data BLOB); INSERT INTO scid VALUES "
     "('B', " +
         kOnes + "), ('a', " + kCounting + ")",
     kCountingShown},
    {"descending_key",
     "CREATE TABLE scid (k TEXT, Data BLOB, PRIMARY KEY (k DESC)); INSERT INTO scid VALUES "
     "('b', " +
         kOnes + "), ('a', " + kCounting + ")",
     kCountingShown},
    {"without_rowid_key_of_two_fields_in_another_order",
     "CREATE TABLE scid (a INT, Data BLOB, b INT, PRIMARY KEY (b, a)) WITHOUT ROWID; INSERT INTO "
     "scid VALUES (1, " +
         kOnes + ", 2), (2, " + kCounting + ", 1)",
     kCountingShown},
    // A declared type is a name that decides only what SQLite converts.
    {"type_name_that_is_no_type",
     "CREATE TABLE scid (Data \"Blob Of Sixteen Bytes\"); INSERT INTO scid VALUES (" + kCounting +
         ")",
     kCountingShown},
    {"text_type_holding_bytes",
     "CREATE TABLE scid (Data VARCHAR(16)); INSERT INTO scid VALUES (" + kCounting + ")",
     kCountingShown},
    {"real_type_converting_text", "CREATE TABLE scid (Data REAL); INSERT INTO scid VALUES ('1e5')",
     Refused("Field 'Data' holds a real value, not the 16 bytes of a GUID")},
    {"integer_type_converting_text",
     "CREATE TABLE scid (Data INTEGER); INSERT INTO scid VALUES ('16')",
     Refused("Field 'Data' holds a integer value, not the 16 bytes of a GUID")},
    // Values on both sides of the longest that the read fetches whole.
    {"bytes_as_long_as_a_value_read_whole",
     "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (zeroblob(4096))",
     Refused("Field 'Data' holds 4096 bytes, not the 16 bytes of a GUID")},
    {"bytes_longer_than_a_value_read_whole",
     "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (zeroblob(4097))",
     Refused("Field 'Data' holds 4097 bytes, not the 16 bytes of a GUID")},
    {"long_text_in_another_field",
     "CREATE TABLE scid (Data BLOB, Note TEXT); INSERT INTO scid VALUES (" + kCounting +
         ", printf('%.100000c', 'x'))",
     kCountingShown},
    {"long_text_in_data",
     "CREATE TABLE scid (Data TEXT); INSERT INTO scid VALUES (printf('%.100000c', 'x'))",
     Refused("Field 'Data' holds a text value, not the 16 bytes of a GUID")},
    // Empty tables: what the first write needs of each field.
    {"empty_view", "CREATE TABLE rows (Data BLOB); CREATE VIEW scid AS SELECT Data FROM rows",
     Refused("Cannot write table @: cannot modify scid because it is a view")},
    {"empty_without_rowid_keyed_by_data", "CREATE TABLE scid (Data BLOB PRIMARY KEY) WITHOUT ROWID",
     ""},
    {"empty_without_rowid_keyed_by_another_field",
     "CREATE TABLE scid (k TEXT PRIMARY KEY, Data BLOB) WITHOUT ROWID",
     Refused("Field 'k' must have a value")},
    {"empty_with_data_as_the_row_id", "CREATE TABLE scid (Data INTEGER PRIMARY KEY)",
     Refused("Cannot write table @: datatype mismatch")},
    {"empty_with_a_required_field_after_a_filled_one",
     "CREATE TABLE scid (Data BLOB, n INTEGER NOT NULL DEFAULT 0, Note TEXT NOT NULL)",
     Refused("Field 'Note' must have a value")},
    {"emptied", "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (NULL); DELETE FROM scid",
     ""},
};

class SqliteShapeTest : public ::testing::TestWithParam<ShapeCase> {};

INSTANTIATE_TEST_SUITE_P(Shapes, SqliteShapeTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SqliteShapeTest, ShowsWhatTheTableHolds) {
  const ShapeCase& c = GetParam();
  Sandbox sandbox;
  sandbox.MakeSqliteTable(c.sql);
  const std::string before = ReadFile(sandbox.TablePath());
  RunResult run = sandbox.RunGuid("");
  EXPECT_EQ(run.err, "");
  if (!c.shown.empty()) {
    std::string shown = c.shown;
    if (std::size_t at = shown.find('@'); at != std::string::npos) {
      shown.replace(at, 1, sandbox.TablePath());
    }
    EXPECT_EQ(run.out, shown);
    EXPECT_EQ(ReadFile(sandbox.TablePath()), before);
    return;
  }
  const std::string guid = ShownGuid(run);
  ASSERT_NE(guid, "") << run.out;
  EXPECT_EQ(BytesOfHexLines(sandbox.Query("SELECT hex(Data) FROM scid")),
            std::vector<std::string>{ImageOf(guid)});
  EXPECT_EQ(sandbox.RunGuid("").out, run.out);
}

// The system calls of one run on the table file and its journal, and its
// writes to the console, in order, as strace shows them with their paths.
std::vector<std::string> TracedRun(const Sandbox& sandbox) {
  const std::string trace = sandbox.dir() / "calls.log";
  RunOptions options = sandbox.GuidRun("");
  options.argv.insert(options.argv.begin(),
                      {"/usr/bin/strace", "-f", "-qq", "-y", "-o", trace, "-e",
                       "trace=write,pwrite64,fsync,fdatasync,unlink", "--"});
  // The leak check of a sanitized build cannot run under a tracer.
  options.env["ASAN_OPTIONS"] = "detect_leaks=0";
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> calls;
  std::istringstream lines(ReadFile(trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("scid.db") != std::string::npos || line.find("GUID is") != std::string::npos) {
      calls.push_back(line);
    }
  }
  return calls;
}

// How many of `calls`, up to `end`, match `pattern`.
int Count(const std::vector<std::string>& calls, std::size_t end, const std::string& pattern) {
  const std::regex re(pattern);
  int count = 0;
  for (std::size_t i = 0; i < end && i < calls.size(); ++i)
    count += std::regex_search(calls[i], re);
  return count;
}

// The first of `calls` from `from` on that matches `pattern`; calls.size() when none.
std::size_t FirstOf(const std::vector<std::string>& calls, const std::string& pattern,
                    std::size_t from = 0) {
  const std::regex re(pattern);
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (std::regex_search(calls[i], re)) return i;
  }
  return calls.size();
}

// Saved to disk before it is shown, as a full synchronous commit saves it:
// the journal synced, then its header that makes it count synced again, the
// table synced after its last write, and the journal removed after that.
TEST(SqliteSyncTest, TheFirstWriteIsOnDiskBeforeTheGuidShows) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  std::vector<std::string> calls = TracedRun(sandbox);
  const std::size_t shown = FirstOf(calls, "GUID is");
  ASSERT_LT(shown, calls.size());
  const std::string sync = "^\\d+ +f(data)?sync\\(\\d+<[^>]*/scid\\.db";
  EXPECT_GE(Count(calls, shown, sync + "-journal>"), 2);
  const std::regex table_write("write(64)?\\(\\d+<[^>]*/scid\\.db>");
  std::size_t last_table_write = calls.size();
  for (std::size_t i = 0; i < shown; ++i) {
    if (std::regex_search(calls[i], table_write)) last_table_write = i;
  }
  ASSERT_LT(last_table_write, shown);
  EXPECT_LT(FirstOf(calls, sync + ">", last_table_write), shown);
  EXPECT_EQ(Count(calls, shown, "unlink\\(\"[^\"]*/scid\\.db-journal\"\\)"), 1);
}

// A run on a table that holds its record writes nothing beside it and syncs
// nothing.
TEST(SqliteSyncTest, AReadWritesAndSyncsNothing) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (" + kCounting +
                          ")");
  std::vector<std::string> calls = TracedRun(sandbox);
  ASSERT_EQ(calls.size(), 1u) << calls.size() << " calls, the first: " << calls.at(0);
  EXPECT_NE(calls[0].find("GUID is {03020100-"), std::string::npos) << calls[0];
}

}  // namespace
}  // namespace orvantis::test
