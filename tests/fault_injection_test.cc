// SPDX-License-Identifier: MIT
// I/O faults at every step of a whole run, injected at the system-call level
// by strace, so that SQLite's writes and syncs, the dynamic loader's reads of
// a module and the C library's own calls are reached as well as ours. Each
// run is a whole dialogue with a first write and a file save; every call of
// each kind, from the program's first own step on, fails once in turn.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "paradox_tables.h"
#include "pseudo_terminal.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

enum class TableKind { kSqlite, kParadox };

// The calls that fail in turn, and how, and the table kinds whose runs must
// reach each: a fault that a kind no longer reaches is a step that its run has
// stopped making (a write that no longer syncs), and a fault that it reaches
// now and did not is a new step whose failures this test should answer for.
// A fault that neither kind reaches stays in the list so that a step which
// starts to make that call is failed in turn at once:
// - pwrite64: SQLite, as the program builds it, seeks and then writes; only
//   the Paradox engine writes at an offset.
// - fdatasync: both engines sync with fsync.
// - ftruncate: SQLite ends a write by removing its journal (unlink), never by
//   cutting it short; the Paradox engine writes records in place.
// - rename: the file save writes the chosen file itself; only the
//   administrator's tool replaces a file by renaming.
struct Fault {
  const char* call;
  const char* error;
  std::vector<TableKind> reached_by;
};
const std::vector<TableKind> kBoth = {TableKind::kSqlite, TableKind::kParadox};
const std::vector<TableKind> kParadoxOnly = {TableKind::kParadox};
const Fault kFaults[] = {
    {"openat", "EIO", kBoth},
    {"read", "EIO", kBoth},
    {"pread64", "EIO", kBoth},
    {"write", "EIO", kBoth},
    {"write", "ENOSPC", kBoth},
    {"pwrite64", "EIO", kParadoxOnly},
    {"pwrite64", "ENOSPC", kParadoxOnly},
    {"fsync", "EIO", kBoth},
    {"fdatasync", "EIO", {}},
    {"fdatasync", "ENOSPC", {}},
    {"ftruncate", "EIO", {}},
    {"close", "EIO", kBoth},
    {"rename", "EIO", {}},
    {"unlink", "EIO", {TableKind::kSqlite}},
};

bool Reaches(const Fault& fault, TableKind kind) {
  return std::find(fault.reached_by.begin(), fault.reached_by.end(), kind) !=
         fault.reached_by.end();
}

// Answers no to the clipboard (there is no display), yes to the file, then
// Enter at the closing prompt; the dialog gets its name on the terminal.
constexpr const char* kAnswers = "n\ny\n\n";

// True when `pid` has ended (a zombie that waits to be collected counts).
bool Ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  std::size_t close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

std::string PrintToString(TableKind kind) {
  return kind == TableKind::kSqlite ? "SQLite" : "Paradox";
}

// The calls of a kind that fail in turn, counted from the program's first own
// step: every one of the first 32, then every eighth part further on. The
// Paradox engine's library reads its scratch copy in thousands of small
// reads, each like the last; the program's own steps come early.
int Next(int call) { return call < 32 ? call + 1 : call + call / 8; }

class FaultInjectionTest : public ::testing::TestWithParam<TableKind> {
 protected:
  void SetUp() override {
    if (GetParam() == TableKind::kSqlite) {
      sandbox_.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
    } else {
      MakeParadoxTable(sandbox_.TablePath(), Table(kDataOnly));
    }
    empty_table_ = ReadFile(sandbox_.TablePath());
    dir_ = std::filesystem::canonical(sandbox_.dir().path()).string();
  }

  void Reset() {
    WriteFile(sandbox_.TablePath(), empty_table_);
    std::filesystem::remove(sandbox_.TablePath() + "-journal");
    std::filesystem::remove(SavedPath());
  }

  std::string SavedPath() const { return dir_ + "/guid.txt"; }
  std::string TraceLog() const { return sandbox_.dir() / "trace.log"; }

  // One whole run under strace with `strace_options`; the dialog, when it
  // comes, is given the name "guid".
  RunResult Run(const std::vector<std::string>& strace_options) {
    RunOptions options = sandbox_.GuidRun(kAnswers);
    options.argv = {kStrace, "-f", "-qq", "-o", TraceLog()};
    options.argv.insert(options.argv.end(), strace_options.begin(), strace_options.end());
    options.argv.push_back("--");
    options.argv.push_back(BinDir() + "/orvantis-guid");
    options.timeout_seconds = 60;
    PseudoTerminal tty;
    tty.Attach(&options);
    Child child(options);
    // The name is typed once the dialog's header stands: its prompt may be
    // the very write that fails, and the keys are read all the same.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (tty.WaitFor(" in folder " + dir_ + "\r\n", 50)) {
        tty.Send("guid\r");
        break;
      }
      if (Ended(child.pid())) break;
    }
    return child.Wait();
  }

  // What a clean run calls of each kind before the program's own first step
  // (the dynamic loader's and the C library's start-up): never failed here,
  // since no program can report a failure before it runs.
  std::map<std::string, int> CallsBeforeMain() {
    std::string calls = "rt_sigaction";
    for (const Fault& fault : kFaults) calls += std::string(",") + fault.call;
    Reset();
    RunResult clean = Run({"-e", "trace=" + calls});
    EXPECT_NE(ShownGuid(clean), "") << clean.out;
    std::map<std::string, int> before;
    std::istringstream log(ReadFile(TraceLog()));
    std::string first_pid;
    for (std::string line; std::getline(log, line);) {
      std::istringstream fields(line);
      std::string pid, call;
      fields >> pid >> call;
      if (first_pid.empty()) first_pid = pid;
      if (pid != first_pid) continue;
      // The program's first own step ignores SIGPIPE.
      if (call.starts_with("rt_sigaction(SIGPIPE")) break;
      ++before[call.substr(0, call.find('('))];
    }
    return before;
  }

  // The run kept its word: a success shown only for what was done, exit code
  // 0 exactly when the closing prompt was the last thing written, no signal,
  // and a table that holds 0 or 1 whole record.
  void CheckRun(const RunResult& run) {
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.exit_code;
    EXPECT_EQ(run.exit_code == 0, run.out.ends_with(kClosingPrompt)) << run.out;
    std::vector<std::string> records;
    ASSERT_NO_THROW(records = StoredData());
    EXPECT_LE(records.size(), 1u);
    std::string guid = ShownGuid(run);
    if (!guid.empty()) {
      EXPECT_EQ(records, std::vector<std::string>{Hex(ImageOf(guid))})
          << "shown but not stored: " << run.out;
    }
    std::smatch saved;
    static const std::regex kSaved("GUID saved to file \"([^\"]*)\"\\.\n");
    if (std::regex_search(run.out, saved, kSaved)) {
      EXPECT_EQ(saved[1].str(), SavedPath());
      EXPECT_EQ(ReadFile(SavedPath()), guid) << "saved line for a file that does not hold it";
    }
  }

  // The "Data" of each record, in hexadecimal, as the next run finds it; the
  // table must be sound. A SQLite table is opened for writing, as the next
  // run opens it, so that a journal left behind is rolled back.
  std::vector<std::string> StoredData() const {
    std::vector<std::string> data;
    if (GetParam() == TableKind::kParadox) {
      for (const std::string& record : ReadParadoxRecords(sandbox_.TablePath())) {
        data.push_back(Hex(record));
      }
      return data;
    }
    EXPECT_EQ(sandbox_.Query("PRAGMA integrity_check", true), "ok\n");
    std::istringstream rows(sandbox_.Query("SELECT lower(hex(Data)) FROM scid", true));
    for (std::string row; std::getline(rows, row);) data.push_back(row);
    return data;
  }

  Sandbox sandbox_;
  std::string empty_table_;
  std::string dir_;
};

TEST_P(FaultInjectionTest, EveryCallFailingInTurnIsReportedAndLeavesTheTableSound) {
  std::map<std::string, int> before = CallsBeforeMain();
  int runs = 0, failures_shown = 0;
  std::string counts;
  for (const Fault& fault : kFaults) {
    int first = runs;
    const int start = before[fault.call];
    for (int n = start + 1;; n = Next(n - start) + start) {
      SCOPED_TRACE(std::string(fault.call) + " failing with " + fault.error + " at call " +
                   std::to_string(n));
      Reset();
      std::string inject = std::string("inject=") + fault.call + ":error=" + fault.error +
                           ":when=" + std::to_string(n);
      RunResult run = Run({"-e", std::string("trace=") + fault.call, "-e", inject});
      if (ReadFile(TraceLog()).find("(INJECTED)") == std::string::npos) break;  // not reached
      ++runs;
      if (ShownGuid(run).empty() || run.out.find("GUID saved to file") == std::string::npos) {
        ++failures_shown;
      }
      CheckRun(run);
      if (HasFatalFailure()) return;
    }
    const int failed = runs - first;
    counts += std::string(" ") + fault.call + ":" + fault.error + "=" + std::to_string(failed);
    if (Reaches(fault, GetParam())) {
      EXPECT_GT(failed, 0) << fault.call << " failing with " << fault.error
                           << " was never reached: the run no longer makes this call";
    } else {
      EXPECT_EQ(failed, 0) << fault.call << " failing with " << fault.error
                           << " is reached now: say that this kind reaches it";
    }
  }
  RecordProperty("runs", runs);
  std::printf("%s: %d runs with a failed call (%s), %d of them without the GUID shown or saved\n",
              PrintToString(GetParam()).c_str(), runs, counts.c_str() + 1, failures_shown);
}

// A directory whose listing cannot be read is no directory without the table.
TEST_P(FaultInjectionTest, AListingThatCannotBeReadIsAFailure) {
  // Another letter case: the exact name is not there, the listing is read.
  std::filesystem::rename(sandbox_.TablePath(), sandbox_.DataDir() + "/SCID.DB");
  RunResult run = Run({"-e", "trace=getdents64", "-e", "inject=getdents64:error=EIO:when=1"});
  EXPECT_EQ(run.out, FailureDialogue("Cannot list directory " + sandbox_.DataDir() +
                                     ": Input/output error"));
}

INSTANTIATE_TEST_SUITE_P(Tables, FaultInjectionTest,
                         ::testing::Values(TableKind::kSqlite, TableKind::kParadox),
                         [](const ::testing::TestParamInfo<TableKind>& info) {
                           return PrintToString(info.param);
                         });

}  // namespace
}  // namespace orvantis::test
