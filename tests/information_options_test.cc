// SPDX-License-Identifier: MIT
// orvantis-guid's only arguments: a sole --help or --version prints and exits
// without touching the table; every other command line runs the dialogue.

#include <gtest/gtest.h>

#include "sandbox.h"

namespace orvantis::test {
namespace {

// Each case appends its arguments to a fresh sandbox's run of the program and compares the exit
// code and streams. Counting the rows of scid afterwards shows that help and version stored
// nothing. Other command lines must give the dialogue's text instead.
TEST(InformationOptionsTest, ASoleHelpOrVersionPrintsAndLeavesTheTableAlone) {
  const struct {
    const char* argument;
    const char* starts;
  } cases[] = {
      {"--help", "Usage: orvantis-guid [--print | --help | --version]\n"},
      {"--version", "orvantis-guid "},
  };
  for (const auto& c : cases) {
    Sandbox sandbox;
    sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
    RunOptions options = sandbox.GuidRun("");
    options.argv.push_back(c.argument);
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.exit_code, 0) << c.argument;
    // A search with rfind from position 0 can match only at the very start, so this is a prefix
    // test: what follows "orvantis-guid " may change freely.
    EXPECT_EQ(run.out.rfind(c.starts, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "0\n") << c.argument;
  }
}

TEST(InformationOptionsTest, AnyOtherCommandLineIsIgnored) {
  // No inner list may be empty, because the failure message below reads args[0].
  const std::vector<std::vector<std::string>> lines = {
      {"--help", "extra"}, {"extra", "--version"}, {"--print", "extra"}, {"-h"}, {"--frob"}, {""}};
  for (const auto& args : lines) {
    Sandbox sandbox;
    sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
    RunOptions options = sandbox.GuidRun("");
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    RunResult run = RunProgram(options);
    std::string guid = ShownGuid(run);
    // The expected text is built from the GUID that this same run showed, so it would accept any
    // value; the next check is needed to rule out kNullText.
    EXPECT_EQ(run.out, NoNoDialogue(guid)) << args[0];
    EXPECT_NE(guid, kNullText);
    EXPECT_EQ(run.exit_code, 0);
  }
}

TEST(InformationOptionsTest, AFailedWriteOfTheHelpIsReported) {
  Sandbox sandbox;
  RunOptions options = sandbox.GuidRun("");
  options.argv.push_back("--help");
  // With standard output closed the help cannot be written, and the run must not end with 0.
  options.out.kind = Stream::kClosed;
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "orvantis-guid: write error: I/O error 103\n");
}

}  // namespace
}  // namespace orvantis::test
