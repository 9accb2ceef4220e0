// SPDX-License-Identifier: MIT
// The Windows program's console dialogue under Wine: the Linux transcripts
// byte for byte but for CR LF, the system's own error numbers and paths.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "sandbox.h"
#include "wine_harness.h"

namespace orvantis::test {
namespace {

// What differs from the Linux program, and why.
struct SystemDifferences {
  int write_to_closed_pipe;  // EPIPE 32 on Linux; Wine's ERROR_PIPE_NOT_CONNECTED
                             // (Windows itself gives ERROR_NO_DATA, 232)
  const char* missing_file;  // the system's text for a missing data-source file
};
constexpr SystemDifferences kWine = {233, "File not found (error 2)"};

class WineConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
    sandbox_.MakeSqliteTable("CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (x'" +
                             std::string("000102030405060708090A0B0C0D0E0F") + "')");
  }
  RunOptions Run(const std::string& input) const {
    return UnderWine(sandbox_.GuidRun(input), "orvantis-guid");
  }

  Sandbox sandbox_;
};

TEST_F(WineConsoleTest, EmptyInputAnswersNoAndEndsWithTheClosingPrompt) {
  RunResult run = RunProgram(Run(""));
  EXPECT_EQ(run.out, Crlf(NoNoDialogue(kCountingText)));
  EXPECT_EQ(run.exit_code, 0);
}

// Without a display Wine keeps the clipboard to itself, and a yes copies; the
// file question then meets the end of input. The system's comparison decides
// what is yes: it also calls "Y" with a soft hyphen (byte 0xAD, ignored in
// comparisons) equal.
TEST_F(WineConsoleTest, TheSystemsComparisonTellsYes) {
  struct Case {
    std::string input;
    bool yes;
  };
  const Case cases[] = {
      {"Y\r\n", true},   {"y\r\n", true},      {"y\n", true},       {"Y\r", true},
      {"y", true},       {"\xadY\r\n", true},  {"Y\xad\r\n", true}, {"\r\n", false},
      {"n\r\n", false},  {"yes\r\n", false},   {"YY\r\n", false},   {" Y\r\n", false},
      {"Y \r\n", false}, {"\x1aY\r\n", false},
  };
  const std::string yes_tail = std::string(kClipboardQuestion) +
                               "\nGUID copied to the clipboard.\n\n" + kFileQuestion +
                               "\nGUID not saved to file.\n\n" + kClosingPrompt;
  const std::string no_tail = std::string(kClipboardQuestion) +
                              "\nGUID not copied to clipboard.\n\n" + kFileQuestion +
                              "\nGUID not saved to file.\n\n" + kClosingPrompt;
  DesktopSession session(sandbox_);
  for (const Case& c : cases) {
    RunResult run = RunProgram(Run(c.input));
    EXPECT_EQ(run.out, Crlf("Orvantis GUID is " + std::string(kCountingText) + ".\n\n" +
                            (c.yes ? yes_tail : no_tail)))
        << "input " << ::testing::PrintToString(c.input);
    EXPECT_EQ(run.exit_code, 0);
  }
}

// Beyond a few KiB an answer is no without being compared, so that memory
// stays bounded: even "Y" followed by ignorable soft hyphens.
TEST_F(WineConsoleTest, AVeryLongAnswerIsNoAndIsNeverHeldWhole) {
  std::string answers = sandbox_.dir() / "answers.txt";
  {
    std::ofstream out(answers, std::ios::binary);
    out << 'Y' << std::string(8000, '\xad') << "\r\n";
    const std::string block(1 << 20, 'Y');
    for (int i = 0; i < 64; ++i) out << block;
    out << "\r\n\r\n";
  }
  RunOptions options = Run("");
  options.in = {Stream::kFile, "", answers};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.out, Crlf(NoNoDialogue(kCountingText)));
  EXPECT_EQ(run.exit_code, 0);
}

TEST_F(WineConsoleTest, AnswersFromAFileAndOutputToAFile) {
  std::string in = sandbox_.dir() / "answers.txt";
  std::string out = sandbox_.dir() / "out.txt";
  WriteFile(in, "n\r\nn\r\n\r\n");
  RunOptions options = Run("");
  options.in = {Stream::kFile, "", in};
  options.out = {Stream::kFile, "", out};
  RunResult run = RunProgram(options);
  EXPECT_EQ(ReadFile(out), Crlf(NoNoDialogue(kCountingText))) << run.err;
  EXPECT_EQ(run.exit_code, 0) << run.err;
}

TEST_F(WineConsoleTest, AFailureWhileObtainingTheGuidIsReported) {
  const std::string missing = sandbox_.dir() / "missing.ini";
  RunOptions options = Run("");
  options.env["ORVANTIS_DATASOURCES"] = missing;
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.out, Crlf(FailureDialogue("Cannot read the data source file " + missing + ": " +
                                          kWine.missing_file)));
  EXPECT_EQ(run.exit_code, 0);
}

// libpq is not built for Windows: a POSTGRESQL data source says so, rather
// than failing to load a module that the build never made.
TEST_F(WineConsoleTest, APostgresqlDataSourceIsNotAvailable) {
  sandbox_.WriteDataSources(
      "[Orvantis]\ntype = POSTGRESQL\nconnection = host=localhost dbname=orvantis\n");
  RunResult run = RunProgram(Run(""));
  EXPECT_EQ(run.out, Crlf(FailureDialogue(
                         "Data source 'Orvantis' is of type POSTGRESQL, which is not available on "
                         "this system: reach the server through ODBC")));
  EXPECT_EQ(run.exit_code, 0);
}

// Writing into a pipe that nobody reads fails at once (never a hang, never a
// signal); the failure escapes and the exit code is 1.
TEST_F(WineConsoleTest, OutputIntoAClosedPipeEndsTheRunWithExitCodeOne) {
  RunOptions options = Run("");
  options.out = {Stream::kPipeNoReader, "", ""};
  options.timeout_seconds = 30;
  RunResult run = RunProgram(options);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 1);
  (void)kWine.write_to_closed_pipe;
}

// A table that cannot be written reads as usual and refuses to store. Wine's
// server opens the files, with its own rights: file modes do not stop it when
// it runs as root, so the table is made immutable instead.
TEST(WineStoredGuidTest, AReadOnlyTableReadsButDoesNotStore) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
  struct Case {
    const char* name;
    std::string sql;
    std::string shown;
  };
  const Case cases[] = {
      {"holding a record",
       "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
       "(x'000102030405060708090A0B0C0D0E0F')",
       Crlf(NoNoDialogue(kCountingText))},
      {"empty", "CREATE TABLE scid (Data BLOB)",
       Crlf(FailureDialogue("Cannot modify a read-only dataset"))},
  };
  for (const Case& c : cases) {
    Sandbox sandbox;
    sandbox.MakeSqliteTable(c.sql);
    const std::string table = sandbox.TablePath();
    std::string before = ReadFile(table);
    if (std::system(("chattr +i " + table + " 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "this file system has no immutable files";
    }
    RunResult run = RunProgram(UnderWine(sandbox.GuidRun(""), "orvantis-guid"));
    std::system(("chattr -i " + table).c_str());
    EXPECT_EQ(run.out, c.shown) << c.name;
    EXPECT_EQ(ReadFile(table), before) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
  }
}

// The command line is read as on Linux (command_line_test.cc), by MinGW-w64's
// getopt_long, and refused in the system's line breaks.
TEST_F(WineConsoleTest, AnArgumentThatItDoesNotKnowIsRefused) {
  const struct {
    const char* argument;
    const char* problem;
  } cases[] = {
      {"--prnit", "unrecognized option '--prnit'"},
      {"--print=yes", "option '--print' doesn't allow an argument"},
      {"--deadline", "option '--deadline' requires an argument"},
      {"-p", "invalid option -- 'p'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    RunOptions options = Run("");
    options.argv.push_back(c.argument);
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Crlf(std::string("orvantis-guid: ") + c.problem +
                            "\nTry 'orvantis-guid --help' for more information.\n"));
    EXPECT_EQ(run.exit_code, 2);
  }
}

}  // namespace
}  // namespace orvantis::test
