// SPDX-License-Identifier: MIT
// The stored GUID in legacy Paradox table files of a directory data source:
// real files made by other software, and tables made with pxlib.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "paradox_tables.h"
#include "past_deadline.h"
#include "sandbox.h"
#include "stored_guid_cases.h"

namespace orvantis::test {
namespace {

const std::string kFixtures = ORVANTIS_FIXTURES_DIR "/paradox";

// Every file of the data directory, by name.
std::map<std::string, std::string> Snapshot(const Sandbox& sandbox) {
  return FolderFiles(sandbox.DataDir());
}

const std::string kNoData = FailureDialogue("Field 'Data' not found");
std::string NoPassword(const Sandbox& sandbox) {
  return FailureDialogue("Table " + sandbox.TablePath() +
                         " is protected by a password, and none was given");
}

// Real tables of other software, each with the files that belong to it.
TEST(ParadoxFixtureTest, EachOpensAndStaysByteForByteUnchanged) {
  struct stat st;
  if (std::string(ORVANTIS_FIXTURES_DIR).empty()) {
    GTEST_SKIP() << "no fixtures folder given to CMake (ORVANTIS_FIXTURES_DIR)";
  }
  if (stat(kFixtures.c_str(), &st) != 0) GTEST_SKIP() << "no fixtures in " << kFixtures;
  const std::map<std::string, bool> tables = {
      // stem, protected by a password
      {"bytes", false},   {"date35", false},        {"encrypted", true}, {"encrypted35", true},
      {"indexed", false}, {"paradox-ascii", false}, {"primary", false},  {"CUSTOMER", false},
      {"County", false},  {"ORDERS", false},        {"STORE", false},    {"TypSammlung", false},
  };
  for (const auto& [stem, encrypted] : tables) {
    Sandbox sandbox;
    DIR* dir = opendir(kFixtures.c_str());
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.rfind(stem + ".", 0) != 0 || name.find('.', stem.size() + 1) != std::string::npos) {
        continue;
      }
      WriteFile(sandbox.DataDir() + "/scid" + name.substr(stem.size()),
                ReadFile(kFixtures + "/" + name));
    }
    closedir(dir);
    auto before = Snapshot(sandbox);
    RunResult run = sandbox.RunGuid("");
    EXPECT_EQ(run.out, encrypted ? NoPassword(sandbox) : kNoData) << stem;
    EXPECT_EQ(run.err, "") << stem;
    EXPECT_EQ(Snapshot(sandbox), before) << stem;
  }
}

const Engine kParadox = {"Paradox", MakeParadoxTables};

INSTANTIATE_TEST_SUITE_P(Paradox, StoredGuidCaseTest, CasesOn(kParadox), CaseName);

const std::string kFs(16, '\xff');
// The first run stores one fresh GUID; the file still opens in pxlib with
// exactly that record, and the header keeps every byte that the insert did not
// need to change. Later runs show it and write nothing.
TEST(ParadoxWriteTest, AnEmptyTableGetsOneRecordThatLaterRunsShow) {
  struct Case {
    const char* name;
    ParadoxTableSpec table;
    std::string prefix;  // the record's bytes before "Data"
  };
  const Case cases[] = {
      {"Data alone", Table(kDataOnly), ""},
      {"after an AutoInc field", Table({{"Id", kAutoInc, 4}, {"Data", kBytes, 16}}),
       std::string("\x80\x00\x00\x01", 4)},
      {"before a blank Alpha field", Table({{"data", kBytes, 16}, {"Note", kAlpha, 40}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    MakeParadoxTable(sandbox.TablePath(), c.table);
    std::string before = ReadFile(sandbox.TablePath());
    RunResult first = sandbox.RunGuid("");
    std::string guid = ShownGuid(first);
    ASSERT_NE(guid, "") << first.out;
    EXPECT_EQ(first.err, "");
    std::string after = ReadFile(sandbox.TablePath());
    std::vector<std::string> records = ReadParadoxRecords(sandbox.TablePath());
    ASSERT_EQ(records.size(), 1u);
    std::string expected = c.prefix + ImageOf(guid);
    expected.resize(records[0].size(), '\0');
    EXPECT_EQ(records[0], expected);
    std::size_t header_size =
        static_cast<unsigned char>(before[2]) | static_cast<unsigned char>(before[3]) << 8;
    for (std::size_t i = 0; i < header_size; ++i) {
      if (!MayChangeOnInsert(i)) {
        EXPECT_EQ(after[i], before[i]) << "header byte " << i;
      }
    }
    EXPECT_EQ(sandbox.RunGuid("").out, first.out);
    EXPECT_EQ(ReadFile(sandbox.TablePath()), after);
  }
}

// Refusals come after the lookup of "Data", in the order of the operations,
// and leave every file as it was.
TEST(ParadoxWriteTest, AnEmptyTableThatMustNotBeWrittenIsRefusedAndUntouched) {
  struct Case {
    const char* name;
    ParadoxTableSpec table;
    const char* beside;   // another file of the table, or nullptr
    std::string message;  // "@" stands for the table's path
  };
  const std::string beside = "Cannot store a record in table @: the index or validity file ";
  const Case cases[] = {
      {"primary index", Table(kDataOnly), "scid.PX", beside + "scid.PX lies beside it"},
      {"secondary index", Table(kDataOnly), "scid.x0a", beside + "scid.x0a lies beside it"},
      {"grouped secondary index", Table(kDataOnly), "SCID.YG0", beside + "SCID.YG0 lies beside it"},
      {"validity checks", Table(kDataOnly), "scid.val", beside + "scid.val lies beside it"},
      {"password", Table(kDataOnly, {}, "geheim"), nullptr,
       "Table @ is protected by a password, and none was given"},
      {"index, but no Data field", Table({{"Other", kBytes, 16}}), "scid.PX",
       "Field 'Data' not found"},
      {"index, but Data of 255 bytes", Table({{"Data", kBytes, 255}}), "scid.PX",
       "Field 'Data' cannot hold a GUID: it is 255 bytes long, not 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    MakeParadoxTable(sandbox.TablePath(), c.table);
    if (c.beside != nullptr) WriteFile(sandbox.DataDir() + "/" + c.beside, "index");
    auto before = Snapshot(sandbox);
    RunResult run = sandbox.RunGuid("");
    std::string message = c.message;
    if (std::size_t at = message.find('@'); at != std::string::npos) {
      message.replace(at, 1, sandbox.TablePath());
    }
    EXPECT_EQ(run.out, FailureDialogue(message));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Snapshot(sandbox), before);
  }
}

// A table whose records were all deleted keeps its data blocks; a record
// written there could not be made durable in a safe order.
TEST(ParadoxWriteTest, AnEmptiedTableIsRefusedAndUntouched) {
  Sandbox sandbox;
  MakeParadoxTable(sandbox.TablePath(), Table(kDataOnly, {CountingImage()}));
  std::string table = ReadFile(sandbox.TablePath());
  table.replace(0x06, 4, std::string(4, '\0'));  // no records
  table.replace(0x0E, 2, std::string(2, '\0'));  // no block in use; one block in the file
  WriteFile(sandbox.TablePath(), table);
  RunResult run = sandbox.RunGuid("");
  EXPECT_EQ(run.out, FailureDialogue("Cannot store a record in table " + sandbox.TablePath() +
                                     ": it has data blocks left from earlier records"));
  EXPECT_EQ(ReadFile(sandbox.TablePath()), table);
}

// A damaged file is reported, promptly and without pxlib printing anything,
// and left as it was.
TEST(ParadoxDamageTest, ADamagedTableIsAFailureAndStaysUntouched) {
  Sandbox sandbox;
  std::string path = sandbox.TablePath();
  MakeParadoxTable(path, Table(kDataOnly, {CountingImage(), kFs}));
  const std::string good = ReadFile(path);
  auto with = [&](std::size_t at, std::string bytes) {
    std::string table = good;
    table.replace(at, bytes.size(), bytes);
    return table;
  };
  const std::string damaged = "Table " + path + " is damaged: ";
  struct Case {
    const char* name;
    std::string content;
    std::string message;
  };
  const Case cases[] = {
      {"record size 0", with(0, std::string(2, '\0')),
       "Table file " + path + " is not a table of a known kind"},
      {"a primary index file", with(4, "\x01"),
       "Table file " + path + " is not a table of a known kind"},
      {"unknown block size", with(5, "\x05"),
       "Table file " + path + " is not a table of a known kind"},
      {"field sizes that miss the record size", with(0, "\x11"),
       "Table file " + path + " is not a table of a known kind"},
      {"a block chain with a loop", with(0x800, std::string("\x01\x00", 2)),
       damaged + "its block chain has a loop"},
      {"a first block without records", with(0x804, "\xf0\xff"),
       damaged + "block 1 has an impossible size"},
      {"a first block that leads past the last block", with(0x800, std::string("\x05\x00", 2)),
       damaged + "its block chain leads past its last block"},
      {"truncated into the header", good.substr(0, 0x400),
       damaged + "its header is longer than the file"},
      {"truncated into the first block", good.substr(0, 0x900),
       damaged + "its first block lies outside the file"},
      {"more records in the header than in the blocks", with(6, "\x03"),
       damaged + "its blocks hold 2 records, its header says 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.content);
    RunOptions options = sandbox.GuidRun("");
    options.timeout_seconds = 20;  // a hang guard: a loop must not keep the run going
    RunResult run = RunProgram(options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.out, FailureDialogue(c.message));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(path), c.content);
  }
}

// An empty table with a long tail after its header (sparse: it takes no disk)
// is written without being read into memory: the first write reads the
// header and the blocks that it claims.
TEST(ParadoxWriteTest, AnEmptyTableWithALongTailIsWrittenWithoutReadingTheTail) {
  Sandbox sandbox;
  MakeParadoxTable(sandbox.TablePath(), Table(kDataOnly));
  ASSERT_EQ(truncate(sandbox.TablePath().c_str(), 2LL << 30), 0);
  RunResult first = sandbox.RunGuid("");
  std::string guid = ShownGuid(first);
  ASSERT_NE(guid, "") << first.out;
  EXPECT_LT(first.max_rss_kb, 64 * 1024);
  EXPECT_EQ(sandbox.RunGuid("").out, first.out);
}

// Another program's lock is waited for until the deadline of a data source
// of table files that gives none, 30 seconds, and then reported.
TEST(ParadoxWriteTest, ATableLockedByAnotherProgramIsReportedAfterAWhile) {
  Sandbox sandbox;
  MakeParadoxTable(sandbox.TablePath(), Table(kDataOnly));
  int other = open(sandbox.TablePath().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  RunOptions options = sandbox.GuidRun("");
  options.timeout_seconds = 90;  // a hang guard
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunProgram(options);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(other);
  EXPECT_FALSE(run.timed_out);
  EXPECT_GE(took, 29.9);
  EXPECT_LE(took, 30 + kPastDeadline);
  EXPECT_EQ(run.out, FailureDialogue("Table " + sandbox.TablePath() +
                                     " is locked by another program, which did not release it "
                                     "within the run's deadline of 30 seconds"));
}

// A table replaced by one of another layout between the open and the first
// write's lock is not written by the old layout's offsets.
TEST(ParadoxWriteTest, ATableWhoseLayoutChangesBeforeTheWriteIsRefused) {
  Sandbox sandbox;
  // "Data" lies after 200 bytes in the old layout, and the new one's records
  // have 16 bytes in all.
  MakeParadoxTable(sandbox.TablePath(), Table({{"Note", kAlpha, 200}, {"Data", kBytes, 16}}));
  const std::string other_path = sandbox.dir() / "other.db";
  MakeParadoxTable(other_path, Table(kDataOnly));
  const std::string other = ReadFile(other_path);
  // This test holds a shared lock: the run opens the table, then waits for its
  // exclusive lock, asking again and again (strace shows each refusal).
  int holder = open(sandbox.TablePath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_SH), 0);
  const std::string trace = sandbox.dir() / "flock.log";
  RunOptions options = sandbox.GuidRun("");
  options.argv.insert(options.argv.begin(),
                      {"/usr/bin/strace", "-f", "-qq", "-o", trace, "-e", "trace=flock", "--"});
  options.timeout_seconds = 60;
  Child child(options);
  bool waiting = false;
  for (int i = 0; i < 2000 && !waiting; ++i) {
    std::string log = ReadFile(trace);
    waiting = log.find("LOCK_EX|LOCK_NB)") != std::string::npos &&
              log.find("EAGAIN") != std::string::npos;
    if (!waiting) usleep(10 * 1000);
  }
  ASSERT_TRUE(waiting) << ReadFile(trace);
  WriteFile(sandbox.TablePath(), other);  // the same file, another layout
  close(holder);
  RunResult run = child.Wait();
  EXPECT_EQ(run.out, FailureDialogue("Table " + sandbox.TablePath() +
                                     " changed its layout while it was open"));
  EXPECT_EQ(ReadFile(sandbox.TablePath()), other);
}

// A run killed at any moment of its first write leaves a table that pxlib
// opens, either empty or with one whole record.
TEST(ParadoxWriteTest, ARunKilledDuringItsFirstWriteLeavesAValidTable) {
  Sandbox sandbox;
  MakeParadoxTable(sandbox.TablePath(), Table(kDataOnly));
  const std::string empty = ReadFile(sandbox.TablePath());
  // The kills are spread over the time that a whole first run takes here.
  auto start = std::chrono::steady_clock::now();
  ASSERT_NE(ShownGuid(sandbox.RunGuid("")), "");
  double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  constexpr int kRuns = 40;
  for (int i = 0; i < kRuns; ++i) {
    WriteFile(sandbox.TablePath(), empty);
    char delay[32];
    std::snprintf(delay, sizeof delay, "%.4f", 0.0005 + whole * 1.2 * i / kRuns);
    RunOptions options = sandbox.GuidRun("");
    options.argv.insert(options.argv.begin(), {"/usr/bin/timeout", "-s", "KILL", delay});
    RunResult run = RunProgram(options);
    std::vector<std::string> records = ReadParadoxRecords(sandbox.TablePath());
    ASSERT_LE(records.size(), 1u) << delay;
    std::string guid = ShownGuid(run);
    if (!guid.empty()) {
      ASSERT_EQ(records.size(), 1u) << delay;  // shown only once it is stored
      EXPECT_EQ(records[0], ImageOf(guid)) << delay;
    }
  }
}

}  // namespace
}  // namespace orvantis::test
