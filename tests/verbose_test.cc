// SPDX-License-Identifier: MIT
// --verbose on a folder of table files: a line a step on standard error, with
// the time since the start, naming the data-source file and the line that
// defined the data source, the table file, the table's shape and the outcome;
// standard output byte for byte as without it.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "sandbox.h"
#include "trace_steps.h"

namespace orvantis::test {
namespace {

// Another data source before Orvantis, so that its [section] is not the
// first line.
constexpr const char* kSecondSection =
    "; the installation's data sources\n"
    "[Other]\n"
    "type = STANDARD\n"
    "path = /nonexistent\n"
    "\n"
    "[orvantis]\n"  // names match without regard to case
    "type = STANDARD\n";

struct VerboseCase {
  const char* id;
  const char* table_sql;  // "" for no table file
  std::vector<std::string> args;
  // The steps' texts (after "orvantis-guid: T s: "), in this order; a
  // "%DIR%" stands for the sandbox's data folder.
  std::vector<std::string> steps;
};

void PrintTo(const VerboseCase& c, std::ostream* out) { *out << c.id; }

const VerboseCase kCases[] = {
    {"StoredRecord",
     "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
     "(x'000102030405060708090a0b0c0d0e0f')",
     {"--verbose"},
     {"data-source file %FILE%, line 6: defines 'orvantis', of type STANDARD",
      "folder %DIR% reached", "table file %DIR%/scid.db: SQLite, linked in",
      "table 'scid.db' open, fields: 'Data'", "outcome: the GUID of the first record"}},
    {"StoredRecordPrinted",
     "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
     "(x'000102030405060708090a0b0c0d0e0f')",
     {"--print", "--verbose"},
     {"data-source file %FILE%, line 6: defines 'orvantis'",
      "outcome: the GUID of the first record"}},
    {"EmptyTable",
     "CREATE TABLE scid (Data BLOB NOT NULL, Note TEXT)",
     {"--verbose"},
     {"table 'scid.db' open, fields: 'Data' (required) 'Note'",
      "the table is empty: a new GUID is stored", "outcome: the new GUID, stored"}},
    {"NoTable", "", {"--verbose", "--print"}, {"outcome: no table scid.db: the null GUID"}},
    {"NoDataField",
     "CREATE TABLE scid (Guid BLOB)",
     {"--verbose"},
     {"table 'scid.db' open, fields: 'Guid'", "outcome: failed: Field 'Data' not found"}},
};

std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
    text.replace(at, mark.size(), by);
  return text;
}

// Standard output with the GUID that it showed (a fresh one differs from run
// to run) made a mark.
std::string WithoutGuid(const std::string& out) {
  return std::regex_replace(out, std::regex(R"(\{[0-9A-F-]{36}\})"), "{GUID}");
}

class VerboseTest : public ::testing::TestWithParam<VerboseCase> {
 protected:
  // A sandbox of the case: its data-source file and table file.
  static void SetUp(Sandbox& sandbox, const VerboseCase& c) {
    sandbox.WriteDataSources(std::string(kSecondSection) + "path = " + sandbox.DataDir() + "\n");
    if (*c.table_sql != '\0') sandbox.MakeSqliteTable(c.table_sql);
  }
  static RunResult Run(const Sandbox& sandbox, const std::vector<std::string>& args) {
    RunOptions options = sandbox.GuidRun("n\nn\n\n");
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return RunProgram(options);
  }
};

TEST_P(VerboseTest, TracesEveryStepOnStandardErrorOnly) {
  const VerboseCase& c = GetParam();
  Sandbox plain, traced;
  SetUp(plain, c);
  SetUp(traced, c);
  std::vector<std::string> quiet_args;
  for (const std::string& arg : c.args) {
    if (arg != "--verbose") quiet_args.push_back(arg);
  }
  const RunResult without = Run(plain, quiet_args);
  const RunResult with = Run(traced, c.args);

  EXPECT_EQ(with.exit_code, without.exit_code);
  EXPECT_EQ(WithoutGuid(with.out), WithoutGuid(without.out)) << "standard output changed";
  EXPECT_EQ(with.out.find("orvantis-guid: "), std::string::npos) << with.out;
  EXPECT_TRUE(TracedSteps(without.err).empty()) << without.err;

  const std::vector<std::string> steps = TracedSteps(with.err);
  std::size_t next = 0;
  for (const std::string& wanted : c.steps) {
    const std::string text =
        Replaced(Replaced(wanted, "%DIR%", traced.DataDir()), "%FILE%", traced.DataSourceFile());
    while (next < steps.size() && steps[next].find(text) != 0) ++next;
    EXPECT_LT(next, steps.size()) << "no step, in order, that starts with: " << text << "\n"
                                  << with.err;
    if (next < steps.size()) ++next;
  }
  // Nothing but the trace is added to standard error.
  EXPECT_EQ(UntracedLines(with.err),
            Replaced(without.err, plain.dir().path(), traced.dir().path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, VerboseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VerboseCase>& info) {
                           return std::string(info.param.id);
                         });

// Without $ORVANTIS_DATASOURCES the user's file is read, then the system's:
// the trace says of each file whether it defined the name.
TEST(VerboseFilesTest, TheUsersFileThatDefinesTheNameIsNamedWithItsLine) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  const std::string config = sandbox.dir() / "config";
  const std::string users_file = config + "/orvantis/datasources.ini";
  std::filesystem::create_directories(config + "/orvantis");
  WriteFile(users_file, "\n\n[Orvantis]\ntype = STANDARD\npath = " + sandbox.DataDir() + "\n");
  RunOptions options = sandbox.GuidRun("");
  options.env.erase("ORVANTIS_DATASOURCES");
  options.env["XDG_CONFIG_HOME"] = config;
  options.argv.insert(options.argv.end(), {"--print", "--verbose"});
  const RunResult run = RunProgram(options);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> steps = TracedSteps(run.err);
  ASSERT_FALSE(steps.empty()) << run.err;
  EXPECT_EQ(steps[0],
            "data-source file " + users_file + ", line 3: defines 'Orvantis', of type STANDARD");

  // A user's file without the name: it is told, and the system's after it.
  WriteFile(users_file, "[Other]\ntype = STANDARD\npath = /nonexistent\n");
  const RunResult unknown = RunProgram(options);
  const std::vector<std::string> looked = TracedSteps(unknown.err);
  ASSERT_GE(looked.size(), 2u) << unknown.err;
  EXPECT_EQ(looked[0], "data-source file " + users_file + ": read, does not define 'Orvantis'");
  EXPECT_EQ(looked[1].rfind("data-source file /", 0), 0u) << looked[1];
  EXPECT_NE(unknown.exit_code, 0);
}

}  // namespace
}  // namespace orvantis::test
