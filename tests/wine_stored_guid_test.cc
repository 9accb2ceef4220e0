// SPDX-License-Identifier: MIT
// The table of stored-GUID cases run by the Windows program under Wine, on
// SQLite table files and on Paradox files made with pxlib: the Linux
// program's transcripts with CR LF.

#include <gtest/gtest.h>

#include "stored_guid_cases.h"
#include "wine_harness.h"

namespace orvantis::test {
namespace {

const Engine kWineSqlite = {"SQLite", MakeSqliteTables, WindowsGuidRun, Crlf, WithoutWindowsBuild};
const Engine kWineParadox = {"Paradox", MakeParadoxTables, WindowsGuidRun, Crlf,
                             WithoutWindowsBuild};

INSTANTIATE_TEST_SUITE_P(WineSQLite, StoredGuidCaseTest, CasesOn(kWineSqlite), CaseName);
INSTANTIATE_TEST_SUITE_P(WineParadox, StoredGuidCaseTest, CasesOn(kWineParadox), CaseName);

}  // namespace
}  // namespace orvantis::test
