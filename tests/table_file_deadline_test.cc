// SPDX-License-Identifier: MIT
// Table files under another program's lock: the run waits for it within its
// deadline (the data source's setting, or --deadline over it), shows the wait
// on a terminal, and ends at the deadline with a failure that says what held
// it, with the status of a failure that waiting might cure.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "paradox_tables.h"
#include "past_deadline.h"
#include "pseudo_terminal.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

using std::chrono::milliseconds;

constexpr int kWaitEndedStatus = 4;

// What holds the table file: everything (the run cannot even read it), or
// only what a write needs (the run reads the empty table, then waits to add
// its record).
enum class Hold { kAll, kWrites };

// Another process's lock on the table file, held from its making until
// Release() or its end. The test process holds it: the run is another
// process, which sees it as any other program's.
class TableLock {
 public:
  virtual ~TableLock() = default;
  virtual void Release() = 0;
};

// A SQLite connection holding a transaction: EXCLUSIVE keeps readers out,
// IMMEDIATE only other writers.
class SqliteLock : public TableLock {
 public:
  SqliteLock(const std::string& path, Hold hold) {
    const char* begin = hold == Hold::kAll ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK ||
        sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot lock " + path);
    }
  }
  ~SqliteLock() override { Release(); }
  void Release() override {
    if (db_ != nullptr) sqlite3_close_v2(db_);  // rolls the transaction back
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

// A lock on the Paradox table as the program's runs take theirs: exclusive
// keeps readers out, shared only writers.
class ParadoxLock : public TableLock {
 public:
  ParadoxLock(const std::string& path, Hold hold) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0 || flock(fd_, hold == Hold::kAll ? LOCK_EX : LOCK_SH) != 0) {
      throw std::runtime_error("cannot lock " + path);
    }
  }
  ~ParadoxLock() override { Release(); }
  void Release() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct TableKind {
  const char* name;
  void (*make_empty)(const Sandbox& sandbox);
  std::unique_ptr<TableLock> (*lock)(const std::string& path, Hold hold);
  std::size_t (*records)(const Sandbox& sandbox);
};

const TableKind kSqlite = {
    "SQLite",
    [](const Sandbox& sandbox) { sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)"); },
    [](const std::string& path, Hold hold) -> std::unique_ptr<TableLock> {
      return std::make_unique<SqliteLock>(path, hold);
    },
    [](const Sandbox& sandbox) -> std::size_t {
      return std::stoul(sandbox.Query("SELECT count(*) FROM scid"));
    },
};

const TableKind kParadox = {
    "Paradox",
    [](const Sandbox& sandbox) { MakeParadoxTable(sandbox.TablePath(), Table(kDataOnly)); },
    [](const std::string& path, Hold hold) -> std::unique_ptr<TableLock> {
      return std::make_unique<ParadoxLock>(path, hold);
    },
    [](const Sandbox& sandbox) { return ReadParadoxRecords(sandbox.TablePath()).size(); },
};

// Where the run's deadline comes from.
enum class DeadlineFrom { kSetting, kCommandLine, kCommandLineOverSetting };

// A data-source file and command line whose run has a deadline of 1.5 s.
void GiveDeadline(Sandbox* sandbox, RunOptions* options, DeadlineFrom from) {
  const std::string source = "[Orvantis]\ntype = STANDARD\npath = " + sandbox->DataDir() + "\n";
  switch (from) {
    case DeadlineFrom::kSetting:
      sandbox->WriteDataSources(source + "deadline = 1.5\n");
      break;
    case DeadlineFrom::kCommandLine:
      options->argv.push_back("--deadline=1.5");
      break;
    case DeadlineFrom::kCommandLineOverSetting:
      sandbox->WriteDataSources(source + "deadline = 20\n");
      options->argv.push_back("--deadline=1.5");
      break;
  }
}

RunOptions PrintRun(const Sandbox& sandbox) {
  RunOptions options = sandbox.GuidRun("");
  options.argv.push_back("--print");
  options.in = Stream{Stream::kClosed, "", ""};
  options.timeout_seconds = 40;  // a hang guard, past the default deadline of table files
  return options;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string LockedMessage(const Sandbox& sandbox, const char* deadline) {
  return "Table " + sandbox.TablePath() +
         " is locked by another program, which did not release it within the run's deadline "
         "of " +
         deadline;
}

struct PastDeadlineCase {
  const TableKind* kind;
  Hold hold;
  DeadlineFrom from;
};

std::string NameOf(const PastDeadlineCase& c) {
  static const char* const kFrom[] = {"Setting", "CommandLine", "CommandLineOverSetting"};
  return std::string(c.kind->name) + (c.hold == Hold::kAll ? "HeldWhole" : "HeldForWrites") +
         "DeadlineBy" + kFrom[static_cast<int>(c.from)];
}

void PrintTo(const PastDeadlineCase& c, std::ostream* out) { *out << NameOf(c); }

std::string CaseName(const testing::TestParamInfo<PastDeadlineCase>& info) {
  return NameOf(info.param);
}

class TableFilePastDeadlineTest : public testing::TestWithParam<PastDeadlineCase> {};

// A lock held past the deadline ends the run by then, with the failure's line
// on standard error, nothing on standard output, and nothing stored.
TEST_P(TableFilePastDeadlineTest, EndsAtTheDeadlineAndSaysWhatHeldIt) {
  const PastDeadlineCase& c = GetParam();
  Sandbox sandbox;
  c.kind->make_empty(sandbox);
  RunOptions options = PrintRun(sandbox);
  GiveDeadline(&sandbox, &options, c.from);
  std::unique_ptr<TableLock> lock = c.kind->lock(sandbox.TablePath(), c.hold);
  const auto start = std::chrono::steady_clock::now();
  RunResult run = RunProgram(options);
  const double took = SecondsSince(start);
  lock->Release();
  EXPECT_FALSE(run.timed_out);
  EXPECT_GE(took, 1.4) << "ended before its deadline";
  EXPECT_LE(took, 1.5 + kPastDeadline) << "waited past its deadline";
  EXPECT_EQ(run.exit_code, kWaitEndedStatus) << run.err;
  EXPECT_EQ(run.err, LockedMessage(sandbox, "1.5 seconds") + ".\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(c.kind->records(sandbox), 0u);
}

std::vector<PastDeadlineCase> PastDeadlineCases() {
  std::vector<PastDeadlineCase> cases;
  for (const TableKind* kind : {&kSqlite, &kParadox}) {
    for (Hold hold : {Hold::kAll, Hold::kWrites}) {
      for (DeadlineFrom from : {DeadlineFrom::kSetting, DeadlineFrom::kCommandLine,
                                DeadlineFrom::kCommandLineOverSetting}) {
        cases.push_back({kind, hold, from});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(TableFiles, TableFilePastDeadlineTest,
                         testing::ValuesIn(PastDeadlineCases()), CaseName);

struct KindHold {
  const TableKind* kind;
  Hold hold;
};

std::string NameOf(const KindHold& c) {
  return std::string(c.kind->name) + (c.hold == Hold::kAll ? "HeldWhole" : "HeldForWrites");
}

void PrintTo(const KindHold& c, std::ostream* out) { *out << NameOf(c); }

std::string KindHoldName(const testing::TestParamInfo<KindHold>& info) {
  return NameOf(info.param);
}

const auto kKindsAndHolds =
    testing::Values(KindHold{&kSqlite, Hold::kAll}, KindHold{&kSqlite, Hold::kWrites},
                    KindHold{&kParadox, Hold::kAll}, KindHold{&kParadox, Hold::kWrites});

class TableFileReleasedTest : public testing::TestWithParam<KindHold> {};

// A lock released within the deadline is a wait, not a failure: the run
// stores the first GUID and prints it.
TEST_P(TableFileReleasedTest, ALockReleasedWithinTheDeadlineGivesTheGuid) {
  Sandbox sandbox;
  GetParam().kind->make_empty(sandbox);
  RunOptions options = PrintRun(sandbox);
  options.argv.push_back("--deadline=5");
  std::unique_ptr<TableLock> lock = GetParam().kind->lock(sandbox.TablePath(), GetParam().hold);
  Child child(options);
  std::this_thread::sleep_for(milliseconds(800));
  lock->Release();
  RunResult run = child.Wait();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(run.out.size(), 39u) << run.out;
  EXPECT_EQ(GetParam().kind->records(sandbox), 1u);
}

INSTANTIATE_TEST_SUITE_P(TableFiles, TableFileReleasedTest, kKindsAndHolds, KindHoldName);

constexpr std::size_t kColumns = 80;

std::size_t RowsWaiting(std::string_view output) {
  std::vector<std::string> rows = ScreenRows(output, kColumns);
  return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const auto& row) {
    return row.find("Waiting for") != std::string::npos;
  }));
}

class TableFileWaitShownTest : public testing::TestWithParam<KindHold> {};

// A lock held for more than a second shows the waiting line on a terminal,
// naming the file (cut to the terminal's width), and takes it back before
// the dialogue goes on; standard output keeps the dialogue alone.
TEST_P(TableFileWaitShownTest, ALockHeldOverASecondIsShownAndTakenBack) {
  Sandbox sandbox;
  GetParam().kind->make_empty(sandbox);
  PseudoTerminal tty;
  tty.SetWindowSize(24, kColumns);
  RunOptions options = sandbox.GuidRun("n\nn\n\n");
  options.err = Stream{Stream::kFile, "", ttyname(tty.slave())};
  std::unique_ptr<TableLock> lock = GetParam().kind->lock(sandbox.TablePath(), GetParam().hold);
  Child child(options);
  const std::string line =
      "Waiting for table file " + sandbox.TablePath() + ": another program holds a lock on it";
  const std::string shown = line.substr(0, kColumns - 1);
  EXPECT_TRUE(tty.WaitFor(shown, 5000)) << tty.Output();
  lock->Release();
  RunResult run = child.Wait();
  const std::string screen = tty.Output();
  EXPECT_EQ(RowsWaiting(screen), 0u) << "not taken back: " << screen;
  EXPECT_EQ(run.exit_code, 0) << screen;
  std::string guid = ShownGuid(run);
  EXPECT_EQ(run.out, NoNoDialogue(guid));
  EXPECT_NE(guid, kNullText);
  EXPECT_EQ(GetParam().kind->records(sandbox), 1u);
}

INSTANTIATE_TEST_SUITE_P(TableFiles, TableFileWaitShownTest, kKindsAndHolds, KindHoldName);

// The dialogue shows the same failure, in its own words.
TEST(TableFileDeadlineTest, TheDialogueShowsTheFailureAtTheDeadline) {
  Sandbox sandbox;
  kSqlite.make_empty(sandbox);
  RunOptions options = sandbox.GuidRun("");
  options.argv.push_back("--deadline=1");
  SqliteLock lock(sandbox.TablePath(), Hold::kAll);
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.out, FailureDialogue(LockedMessage(sandbox, "1 second")));
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace orvantis::test
