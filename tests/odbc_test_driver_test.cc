// SPDX-License-Identifier: MIT
// What the tested drivers never do, through the tests' own driver
// (odbc_test_driver.cc) behind the real unixODBC driver manager: a length
// that the driver cannot tell, no transactions, no serializable level, a
// commit, a rollback or a disconnect that fails.

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "odbc_session.h"
#include "odbc_targets.h"

namespace orvantis::test {
namespace {

const std::regex kFreshGuid(
    "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");

// A sandbox whose data source "Orvantis" is the test driver on a table file
// that holds `table` (hexadecimal digits of Data; "" for an empty table), with
// `settings` added to the connection string.
class TestDriverSource {
 public:
  TestDriverSource(const std::string& table, const std::string& settings) {
    PrepareOdbc(sandbox_);
    WriteFile(TableFile(), table.empty() ? "" : table + "\n");
    sandbox_.WriteDataSources(std::string("[Orvantis]\ntype = ODBC\nconnection = DRIVER={") +
                              kTestDriver + "};Table=" + TableFile() + ";Journal=" + JournalFile() +
                              (settings.empty() ? "" : ";" + settings) + "\n");
  }
  RunResult Run() { return sandbox_.RunGuid(""); }
  std::string Table() const { return ReadFile(TableFile()); }
  // Each end of a transaction: "commit at LEVEL" or "rollback at LEVEL".
  std::string Journal() const {
    return access(JournalFile().c_str(), F_OK) == 0 ? ReadFile(JournalFile()) : "";
  }

 private:
  std::string TableFile() const { return sandbox_.dir() / "table"; }
  std::string JournalFile() const { return sandbox_.dir() / "journal"; }
  Sandbox sandbox_;
};

// A driver that cannot tell the length of a value that does not fit the 16
// bytes asked for (SQL_NO_TOTAL) gives a wrong length; one that can, the
// value's length. (A truncation with the whole length, 01004, comes from the
// SQLite driver in the shared cases: wrong_length.)
TEST(OdbcTestDriverTest, TheLengthOfDataIsWhatTheDriverTells) {
  struct Case {
    const char* name;
    std::string table;
    std::string settings;
    std::string shown;
  };
  const std::string twenty = std::string(kCountingHex) + "10111213";
  const Case cases[] = {
      {"16 bytes", kCountingHex, "", NoNoDialogue(kCountingText)},
      {"20 bytes", twenty, "",
       FailureDialogue("Field 'Data' holds 20 bytes, not the 16 bytes of a GUID")},
      {"20 bytes, no total", twenty, "Length=no-total",
       FailureDialogue("Field 'Data' holds a longer value, not the 16 bytes of a GUID")},
      {"16 bytes, no total", kCountingHex, "Length=no-total", NoNoDialogue(kCountingText)},
  };
  for (const Case& c : cases) {
    TestDriverSource source(c.table, c.settings);
    RunResult run = source.Run();
    EXPECT_EQ(run.out, c.shown) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(source.Journal(), "") << c.name;  // a read only: no transaction
  }
}

// The first write runs in one transaction at the strongest isolation level
// that the driver offers, serializable where it can; later runs show what it
// stored.
TEST(OdbcTestDriverTest, TheFirstWriteRunsAtTheStrongestLevelOffered) {
  struct Case {
    std::string isolation;  // offered, the driver's default first
    std::string journal;
  };
  const Case cases[] = {
      {"read-committed,repeatable-read,serializable", "commit at serializable\n"},
      {"read-uncommitted,read-committed", "commit at read-committed\n"},
      {"read-committed,repeatable-read", "commit at repeatable-read\n"},
  };
  for (const Case& c : cases) {
    TestDriverSource source("", "Isolation=" + c.isolation);
    RunResult first = source.Run();
    std::string guid = ShownGuid(first);
    ASSERT_TRUE(std::regex_match(guid, kFreshGuid)) << c.isolation << ": " << first.out;
    EXPECT_EQ(first.out, NoNoDialogue(guid)) << c.isolation;
    EXPECT_EQ(first.err, "") << c.isolation;
    EXPECT_EQ(source.Journal(), c.journal) << c.isolation;
    EXPECT_EQ(source.Run().out, first.out) << c.isolation;
  }
}

// A driver without transactions cannot guard the first write: the run fails
// and stores nothing.
TEST(OdbcTestDriverTest, ADriverWithoutTransactionsStoresNothing) {
  TestDriverSource source("", "Transactions=none");
  RunResult run = source.Run();
  EXPECT_EQ(run.out, FailureDialogue("The ODBC driver of this data source has no transactions, "
                                     "so the first record cannot be stored safely"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(source.Table(), "");
  EXPECT_EQ(source.Journal(), "");
}

// A first write whose commit fails is rolled back (a conflict, 40001, to be
// tried again); where the rollback fails too, the connection is closed with
// the transaction open, so that the server drops it: autocommit is never
// switched on over it, which would commit it. The failed rollback never hides
// the commit's failure; a conflict, which would be tried again, ends with the
// closed connection instead.
TEST(OdbcTestDriverTest, AFailedRollbackNeverCommits) {
  struct Case {
    std::string fail;
    std::string shown;
    std::string journal;
  };
  const std::string no_rollback =
      "The ODBC driver could not roll the first write back: [test driver]rollback refused";
  const Case cases[] = {
      {"commit", "[test driver]commit refused", "rollback at serializable\n"},
      {"commit,rollback", "[test driver]commit refused", "disconnect in a transaction\n"},
      {"commit:40001,rollback", no_rollback, "disconnect in a transaction\n"},
      {"commit,rollback,disconnect", "[test driver]commit refused", ""},
  };
  for (const Case& c : cases) {
    TestDriverSource source("", "Fail=" + c.fail);
    RunResult run = source.Run();
    EXPECT_EQ(run.out, FailureDialogue(c.shown)) << c.fail;
    EXPECT_EQ(run.err, "") << c.fail;
    EXPECT_EQ(source.Table(), "") << c.fail;
    EXPECT_EQ(source.Journal(), c.journal) << c.fail;
  }
}

}  // namespace
}  // namespace orvantis::test
