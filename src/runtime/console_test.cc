// SPDX-License-Identifier: MIT
#include "runtime/console.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/exception.h"

namespace orvantis {
namespace {

// Reads `lines` answer lines from a pipe holding `input` (then end of input).
std::vector<std::string> ReadLines(const std::string& input, int lines) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fds[1]);
  ConsoleInput in(fds[0]);
  std::vector<std::string> read;
  for (int i = 0; i < lines; ++i) {
    std::string line;
    in.ReadLine([&](std::string_view piece) { line.append(piece); });
    read.push_back(line);
  }
  close(fds[0]);
  return read;
}

TEST(ConsoleInputTest, ReadsAnswerLinesByTheRules) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\nb\n", {"a", "b", ""}},
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\rb\r", {"a", "b", ""}},
      {"a\r\rb", {"a", "", "b"}},  // only one LF is dropped after a CR
      {"a\r\n\nb", {"a", "", "b"}},
      {"a\x1a\nb\n", {"a", "", ""}},  // byte 26 ends the input for good
      {"\x1a", {"", ""}},
      {"last", {"last", ""}},  // the end of input ends the answer
      {"", {"", "", ""}},
      {std::string(40000, 'x') + "\ny", {std::string(40000, 'x'), "y"}},
      {std::string(16383, 'x') + "\r\nz", {std::string(16383, 'x'), "z"}},  // CR at a block's end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLines(c.input, static_cast<int>(c.lines.size())), c.lines)
        << ::testing::PrintToString(c.input.substr(0, 20));
  }
}

// After a CR the reader must not wait to see whether an LF follows.
TEST(ConsoleInputTest, DoesNotWaitForTheByteAfterACarriageReturn) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "y\r", 2), 2);  // the writer stays open
  ConsoleInput in(fds[0]);
  std::string line;
  in.ReadLine([&](std::string_view piece) { line.append(piece); });
  EXPECT_EQ(line, "y");
  ASSERT_EQ(write(fds[1], "\nz\n", 3), 3);
  line.clear();
  in.ReadLine([&](std::string_view piece) { line.append(piece); });
  EXPECT_EQ(line, "z");
  close(fds[0]);
  close(fds[1]);
}

TEST(ConsoleOutputTest, WritesEachStepAtOnceAndFailsAStepThatCannotBeWritten) {
  signal(SIGPIPE, SIG_IGN);  // as the program has it
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ConsoleOutput out(fds[1]);
  out.WritePrompt("Question? ");
  char buffer[64] = {};
  EXPECT_EQ(read(fds[0], buffer, sizeof buffer), 10);  // there before the step returned
  out.WriteLine("line");
  EXPECT_EQ(read(fds[0], buffer, sizeof buffer), static_cast<ssize_t>(4 + kLineBreak.size()));
  close(fds[0]);
  try {
    out.WriteEmptyLine();
    FAIL() << "no failure";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.ErrorNumber(), 32);
    EXPECT_EQ(failure.Message(), "I/O error 32");
  }
  close(fds[1]);
}

TEST(ConsoleOutputTest, AStreamThatIsNotOpenFailsEveryStep) {
  ConsoleOutput out(1000);
  for (int i = 0; i < 2; ++i) {
    try {
      out.WriteLine("x");
      FAIL() << "no failure";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.ErrorNumber(), 103);
      EXPECT_EQ(failure.Message(), "I/O error 103");
    }
  }
}

}  // namespace
}  // namespace orvantis
