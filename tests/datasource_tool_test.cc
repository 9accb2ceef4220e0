// orvantis-datasource, the administrator's tool, and the program on what it sets up.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sandbox.h"

namespace orvantis::test {
namespace {

TEST(DataSourceToolTest, SetsUpADataSourceThatTheProgramUses) {
  Sandbox sandbox;
  sandbox.WriteDataSources("");
  std::string dir = sandbox.dir() / "guid";
  mkdir(dir.c_str(), 0755);
  RunResult add = sandbox.RunDataSourceTool({"add", "Orvantis", "--dir", dir});
  ASSERT_EQ(add.exit_code, 0) << add.err;
  RunResult create = sandbox.RunDataSourceTool({"create-table", "orvantis"});
  ASSERT_EQ(create.exit_code, 0) << create.err;

  RunResult list = sandbox.RunDataSourceTool({"list"});
  EXPECT_EQ(list.out, "Orvantis\tSTANDARD\t" + dir + "\t" + sandbox.DataSourceFile() + "\n");

  RunResult first = sandbox.RunGuid("");
  RunResult second = sandbox.RunGuid("");
  EXPECT_EQ(first.out, second.out);
  std::string guid = first.out.substr(17, 38);
  EXPECT_EQ(first.out, NoNoDialogue(guid));
  EXPECT_NE(guid, kNullText);

  RunResult show = sandbox.RunDataSourceTool({"show", "Orvantis"});
  EXPECT_NE(show.out.find("table scid.db: GUID " + guid + "\n"), std::string::npos) << show.out;
}

TEST(DataSourceToolTest, RefusesWhatItCannotDo) {
  Sandbox sandbox;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err_start;
  };
  const Case cases[] = {
      {{}, 2, "orvantis-datasource: a command is needed"},
      {{"frobnicate"}, 2, "orvantis-datasource: unknown command"},
      {{"add", "Orvantis", "--dir", "/x"},
       1,
       "orvantis-datasource: Data source 'Orvantis' is already defined in "},
      {{"add", "New", "--dir", "/x ;y"}, 2, "orvantis-datasource: The path cannot be kept"},
      {{"remove", "Nothing"}, 1, "orvantis-datasource: Data source 'Nothing' is not defined"},
      {{"create-table", "Nothing"}, 1, "orvantis-datasource: Unknown data source 'Nothing'"},
  };
  for (const Case& c : cases) {
    RunResult run = sandbox.RunDataSourceTool(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
  }
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  std::string before = ReadFile(sandbox.TablePath());
  EXPECT_EQ(sandbox.RunDataSourceTool({"create-table", "Orvantis"}).exit_code, 1);
  EXPECT_EQ(ReadFile(sandbox.TablePath()), before);
}

TEST(DataSourceToolTest, RemoveKeepsTheOtherDataSources) {
  Sandbox sandbox;
  sandbox.WriteDataSources(
      "[Orvantis]\ntype = STANDARD\npath = data\n\n[Other]\ntype = STANDARD\npath = x\n");
  ASSERT_EQ(sandbox.RunDataSourceTool({"remove", "orvantis"}).exit_code, 0);
  EXPECT_EQ(ReadFile(sandbox.DataSourceFile()), "[Other]\ntype = STANDARD\npath = x\n");
}

}  // namespace
}  // namespace orvantis::test
