// SPDX-License-Identifier: MIT
// orvantis-datasource.exe, the administrator's tool on Windows, under Wine: a
// directory data source set up, used by orvantis-guid.exe, shown and removed.
// The folder is given in the Windows form that Wine maps to this machine's
// files ("Z:\..." for "/...").

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sandbox.h"
#include "wine_harness.h"

namespace orvantis::test {
namespace {

// Every "{name}" in `text` replaced by its value.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    const std::string key = "{" + name + "}";
    for (std::size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  }
  return text;
}

TEST(WineDataSourceToolTest, AddCreateTableListShowRemove) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
  Sandbox sandbox;
  sandbox.WriteDataSources("");
  const std::string dir = sandbox.dir() / "guid";
  mkdir(dir.c_str(), 0755);
  const std::string ini = sandbox.DataSourceFile();

  auto tool = [&](const std::vector<std::string>& args) {
    RunOptions options = sandbox.GuidRun("");
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return RunProgram(UnderWine(options, "orvantis-datasource"));
  };

  struct Step {
    std::vector<std::string> args;
    int exit_code;
    const char* out;  // exactly, with "{dir}", "{ini}" and "{guid}" filled in
    const char* err;  // how standard error starts (never all of it under Wine)
  };
  // "{guid}" is the GUID that orvantis-guid.exe stores after create-table.
  const Step steps[] = {
      {{"add", "Orvantis", "--dir", WinePath(dir)},
       0,
       "Added data source 'Orvantis' (directory {dir}) to {ini}\n",
       ""},
      {{"create-table", "orvantis"}, 0, "Created the empty GUID table {dir}\\scid.db\n", ""},
      {{"list"}, 0, "Orvantis\tSTANDARD\t{dir}\t{ini}\n", ""},
      {{"show", "Orvantis"},
       0,
       "name: Orvantis\ntype: STANDARD\npath: {dir}\ndefined in: {ini}\n"
       "table scid.db: GUID {guid}\n",
       ""},
      {{"remove", "orvantis"}, 0, "Removed data source 'orvantis' from {ini}\n", ""},
      {{"list"}, 0, "", ""},
      {{"show", "Orvantis"},
       1,
       "",
       "orvantis-datasource: Unknown data source 'Orvantis' (looked in {ini} and the ODBC data sources)"},
  };

  std::string guid;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args[0]);
    if (step.args[0] == "show" && guid.empty()) {
      RunResult run = RunProgram(UnderWine(sandbox.GuidRun(""), "orvantis-guid"));
      ASSERT_EQ(run.exit_code, 0) << run.out;
      guid = run.out.substr(17, 38);
      ASSERT_EQ(run.out, Crlf(NoNoDialogue(guid)));
      ASSERT_NE(guid, kNullText);
    }
    const std::vector<std::pair<std::string, std::string>> values = {
        {"dir", WinePath(dir)}, {"ini", ini}, {"guid", guid}};
    RunResult run = tool(step.args);
    EXPECT_EQ(run.exit_code, step.exit_code) << run.err;
    EXPECT_EQ(run.out, Crlf(Fill(step.out, values)));
    EXPECT_EQ(run.err.rfind(Fill(step.err, values), 0), 0u) << run.err;
  }
  EXPECT_EQ(ReadFile(ini), "");
}

}  // namespace
}  // namespace orvantis::test
