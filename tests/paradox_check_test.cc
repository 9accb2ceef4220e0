// SPDX-License-Identifier: MIT
// `orvantis-datasource check` on Paradox table files made with pxlib: a sound
// table, each problem that makes a run fail or show the null GUID, and
// nothing written; then a run does what the check foretold.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>

#include "datasource_check.h"
#include "paradox_tables.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

struct ParadoxCheckCase {
  const char* id;
  ParadoxTableSpec table;
  const char* beside;   // another file of the table; nullptr for none
  mode_t file_mode;     // of the table file; 0: as made
  int status;           // the check's exit status
  const char* failing;  // the first step that fails; "" for none
  RunShows run_shows;
};

const ParadoxCheckCase kCases[] = {
    {"SoundEmptyTable", Table(kDataOnly), nullptr, 0, 0, "", RunShows::kGuid},
    {"StoredGuid", Table(kDataOnly, {CountingImage()}), nullptr, 0, 0, "", RunShows::kGuid},
    {"NoDataField", Table({{"Other", kBytes, 16}}), nullptr, 0, 5, "field Data", RunShows::kFails},
    {"DataOf255Bytes", Table({{"Data", kBytes, 255}}), nullptr, 0, 5, "field Data",
     RunShows::kFails},
    {"ProtectedByAPassword", Table(kDataOnly, {}, "geheim"), nullptr, 0, 5, "table",
     RunShows::kFails},
    {"ReadOnlyFile", Table(kDataOnly), nullptr, 0444, 5, "write", RunShows::kFails},
    {"PrimaryIndexBeside", Table(kDataOnly), "scid.PX", 0, 5, "write", RunShows::kFails},
};

void PrintTo(const ParadoxCheckCase& c, std::ostream* os) { *os << c.id; }

class ParadoxCheckTest : public testing::TestWithParam<ParadoxCheckCase> {};

TEST_P(ParadoxCheckTest, SaysWhatARunWouldMeetAndWritesNothing) {
  const ParadoxCheckCase& c = GetParam();
  Sandbox sandbox;
  MakeParadoxTable(sandbox.TablePath(), c.table);
  if (c.beside != nullptr) WriteFile(sandbox.DataDir() + "/" + c.beside, "index");
  if (c.file_mode != 0) chmod(sandbox.TablePath().c_str(), c.file_mode);
  auto before = FolderFiles(sandbox.DataDir());
  RunOptions options = sandbox.GuidRun("");
  // Root would write where the modes refuse; the check must see what a user sees.
  options.before_exec = DropFileModeOverride;

  ExpectCheck(options, c.status, c.failing);
  EXPECT_EQ(FolderFiles(sandbox.DataDir()), before);
  ExpectRun(options, c.run_shows);
  // A refused first write leaves the files as they were too.
  if (c.run_shows == RunShows::kFails) {
    EXPECT_EQ(FolderFiles(sandbox.DataDir()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Paradox, ParadoxCheckTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ParadoxCheckCase>& info) {
                           return info.param.id;
                         });

}  // namespace
}  // namespace orvantis::test
