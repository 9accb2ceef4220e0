// SPDX-License-Identifier: MIT
// The console dialogue of the real program, through pipes and files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "sandbox.h"

namespace orvantis::test {
namespace {

std::string Head(const std::string& guid_text) { return "Orvantis GUID is " + guid_text + ".\n\n"; }

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.MakeSqliteTable("CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (x'" +
                             std::string("000102030405060708090A0B0C0D0E0F") + "')");
  }
  Sandbox sandbox_;
};

TEST_F(ConsoleTest, EmptyInputAnswersNoAndEndsWithTheClosingPrompt) {
  RunResult run = sandbox_.RunGuid("");
  EXPECT_EQ(run.out, NoNoDialogue(kCountingText));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

// With no display, a yes to the clipboard question shows the clipboard failure
// and a no shows the no line: the first answer is visible either way.
TEST_F(ConsoleTest, OnlyYAndLowerYAreYes) {
  struct Case {
    std::string input;
    bool yes;
  };
  const Case cases[] = {
      {"Y\n", true},    {"y\n", true},      {"y\r\n", true},  {"Y\r", true},
      {"y", true},      {"\n", false},      {"n\n", false},   {"N\n", false},
      {"yes\n", false}, {"Yes\n", false},   {"YY\n", false},  {" Y\n", false},
      {"Y \n", false},  {"\x1aY\n", false}, {"\tY\n", false}, {"\xd9\n", false},
  };
  const std::string yes_tail =
      std::string(kClipboardQuestion) + "\nCannot open clipboard.\n\n" + kClosingPrompt;
  const std::string no_tail = std::string(kClipboardQuestion) +
                              "\nGUID not copied to clipboard.\n\n" + kFileQuestion +
                              "\nGUID not saved to file.\n\n" + kClosingPrompt;
  for (const Case& c : cases) {
    RunResult run = sandbox_.RunGuid(c.input);
    EXPECT_EQ(run.out, Head(kCountingText) + (c.yes ? yes_tail : no_tail))
        << "input " << ::testing::PrintToString(c.input);
    EXPECT_EQ(run.exit_code, 0);
  }
}

TEST_F(ConsoleTest, AVeryLongAnswerIsNoAndIsNeverHeldWhole) {
  // From a file, so that this process never holds the answer either.
  std::string answers = sandbox_.dir() / "answers.txt";
  {
    std::ofstream out(answers, std::ios::binary);
    const std::string block(1 << 20, 'Y');
    for (int i = 0; i < 256; ++i) out << block;
    out << "\nn\n\n";
  }
  RunOptions options = sandbox_.GuidRun("");
  options.in = {Stream::kFile, "", answers};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.out, NoNoDialogue(kCountingText));
  EXPECT_EQ(run.exit_code, 0);
  // Far below the answer's 256 MiB, sanitizers' shadow memory included.
  EXPECT_LT(run.max_rss_kb, 64 * 1024);
}

TEST_F(ConsoleTest, AnswersFromAFileAndOutputToAFile) {
  std::string in = sandbox_.dir() / "answers.txt";
  std::string out = sandbox_.dir() / "out.txt";
  WriteFile(in, "n\r\nn\r\n\r\n");
  RunOptions options = sandbox_.GuidRun("");
  options.in = {Stream::kFile, "", in};
  options.out = {Stream::kFile, "", out};
  RunResult run = RunProgram(options);
  EXPECT_EQ(ReadFile(out), NoNoDialogue(kCountingText));
  EXPECT_EQ(run.exit_code, 0);
}

TEST_F(ConsoleTest, AFailureWhileObtainingTheGuidIsReportedAndTheRunEnds) {
  sandbox_.WriteDataSources("");
  RunResult run = sandbox_.RunGuid("");
  EXPECT_EQ(run.out, "Unknown data source 'Orvantis' (looked in " + sandbox_.DataSourceFile() +
                         " and the ODBC data sources).\n\n" + kClosingPrompt);
  EXPECT_EQ(run.exit_code, 0);
}

// A read that the system rejects fails the question's step: the message
// continues the prompt's line; the closing wait then fails too and escapes.
TEST_F(ConsoleTest, AReadErrorFailsTheQuestionAndTheClosingWait) {
  struct Case {
    const char* name;
    Stream in;
    int error_number;
  };
  const Case cases[] = {
      {"a directory", {Stream::kFile, "", sandbox_.DataDir()}, 21},  // EISDIR
      {"closed at start", {Stream::kClosed, "", ""}, 103},           // our own: not open
  };
  for (const Case& c : cases) {
    RunOptions options = sandbox_.GuidRun("");
    options.in = c.in;
    RunResult run = RunProgram(options);
    std::string error = "I/O error " + std::to_string(c.error_number);
    EXPECT_EQ(run.out, Head(kCountingText) + kClipboardQuestion + error + ".\n\n" + kClosingPrompt +
                           "EInOutError: " + error + "\n")
        << c.name;
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.signal, 0) << c.name;
  }
}

// Output that cannot be written ends the run promptly with exit code 1, never
// by a signal.
TEST_F(ConsoleTest, UnwritableOutputEndsTheRunWithExitCodeOne) {
  const Stream outs[] = {
      {Stream::kFile, "", "/dev/full"},
      {Stream::kClosed, "", ""},
      {Stream::kPipeNoReader, "", ""},
  };
  for (const Stream& out : outs) {
    RunOptions options = sandbox_.GuidRun("");
    options.out = out;
    options.timeout_seconds = 20;
    RunResult run = RunProgram(options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0) << "kind " << out.kind;
    EXPECT_EQ(run.exit_code, 1) << "kind " << out.kind;
    EXPECT_EQ(run.err, "");
  }
}

// A parent may hand over non-blocking streams: "try again" means wait, never
// "I/O error 11". The answers arrive late, and the output pipe is full until
// the test starts reading it.
TEST_F(ConsoleTest, NonBlockingStreamsAreWaitedFor) {
  RunOptions options = sandbox_.GuidRun("");
  options.in = {Stream::kFile, "", "/dev/null"};  // replaced by the late answers
  options.before_exec = [] {
    int answers[2];
    if (pipe(answers) != 0) _exit(126);
    if (fork() == 0) {
      usleep(300 * 1000);
      if (write(answers[1], "n\nn\n\n", 5) != 5) _exit(1);
      _exit(0);
    }
    dup2(answers[0], 0);
    close(answers[0]);  // never 0: standard input is open
    close(answers[1]);
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
    const std::string filler(4096, '.');
    while (write(1, filler.data(), filler.size()) > 0) {
    }
  };
  Child child(options);
  usleep(500 * 1000);
  RunResult run = child.Wait();
  std::string out = run.out.substr(run.out.find_first_not_of('.'));
  EXPECT_EQ(out, NoNoDialogue(kCountingText));
  EXPECT_EQ(run.exit_code, 0);
}

TEST_F(ConsoleTest, StandardErrorClosedChangesNothing) {
  RunOptions options = sandbox_.GuidRun("");
  options.err = {Stream::kClosed, "", ""};
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.out, NoNoDialogue(kCountingText));
  EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
}  // namespace orvantis::test
