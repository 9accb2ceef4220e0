// SPDX-License-Identifier: MIT
// A private installation for one test: its own data-source file, home and data
// directory, and runs of the real programs against them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace orvantis::test {

// The 16-byte image 00 01 02 ... 0F and its text form.
std::string CountingImage();
inline constexpr const char* kCountingText = "{03020100-0504-0706-0809-0A0B0C0D0E0F}";
inline constexpr const char* kNullText = "{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kClosingPrompt =
    "Press 'Enter' or 'Return' to close this program . . . ";
inline constexpr const char* kClipboardQuestion =
    "Would you like to copy this GUID to the clipboard? (Enter 'Y' or 'N') ";
inline constexpr const char* kFileQuestion =
    "Would you like to save this GUID to file? (Enter 'Y' or 'N') ";

// What the console shows for a run that answers no twice.
std::string NoNoDialogue(const std::string& guid_text);
// What the console shows for a run whose GUID could not be obtained.
std::string FailureDialogue(const std::string& message);
// The GUID text that a run showed, or "" when it showed none.
std::string ShownGuid(const RunResult& run);
// The 16-byte image of a GUID's text form.
std::string ImageOf(const std::string& guid_text);
// `bytes` in hexadecimal: lower case, two digits a byte.
std::string Hex(const std::string& bytes);

class Sandbox {
 public:
  Sandbox();

  const TempDir& dir() const { return dir_; }
  std::string DataDir() const { return dir_ / "data"; }
  std::string TablePath() const { return DataDir() + "/scid.db"; }
  std::string DataSourceFile() const { return dir_ / "datasources.ini"; }

  // Writes the data-source file (an "Orvantis" STANDARD source on DataDir()
  // unless `content` says otherwise).
  void WriteDataSources(const std::string& content);
  // Creates scid.db as a SQLite database by running `sql` on it.
  void MakeSqliteTable(const std::string& sql) const;
  // Runs `sql` on the table file and gives the rows, one line each, columns by
  // '|'. With `as_next_run`, the file is opened for writing as a run opens it,
  // so that a journal that a killed or failed run left behind is rolled back.
  std::string Query(const std::string& sql, bool as_next_run = false) const;

  // Sets a variable in the environment of every later run (e.g. ODBCSYSINI).
  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }

  RunOptions GuidRun(const std::string& input) const;
  RunResult RunGuid(const std::string& input) const { return RunProgram(GuidRun(input)); }
  RunResult RunDataSourceTool(const std::vector<std::string>& args) const;

  // Starts `count` runs at once and gives the first line of each; each run
  // must end with exit code 0 and nothing on standard error.
  std::vector<std::string> RunGuidsAtOnce(int count) const;

 private:
  TempDir dir_;
  std::map<std::string, std::string> env_;
};

}  // namespace orvantis::test
