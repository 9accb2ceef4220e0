// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include "dialogue/ask_yes_no.h"
#include "dialogue/report_failure.h"
#include "dialogue/yes_answer.h"
#include "runtime/exception.h"

namespace orvantis {
namespace {

// Checks the dialogue's failure report and its yes test without a terminal. The report goes
// through a real pipe and comes back as a string; a single read of at most 256 bytes suffices for
// the short messages used here. The yes test is fed its answer in pieces, as a console read may
// deliver it.
std::string Reported(const std::exception& failure) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  Console console{ConsoleOutput(fds[1]), ConsoleInput(fds[0])};
  ReportFailure(console, failure);
  close(fds[1]);
  char buffer[256];
  ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

TEST(ReportFailureTest, AddsAFullStopAlwaysAndNothingElse) {
  EXPECT_EQ(Reported(Exception("Cannot open clipboard")), "Cannot open clipboard.\n\n");
  // The stop is added without looking at the message, so one that already ends in a stop shows
  // two.
  EXPECT_EQ(Reported(EDatabaseError("Ends with one.")), "Ends with one..\n\n");
  EXPECT_EQ(Reported(Exception("")), ".\n\n");
  EXPECT_EQ(Reported(Exception("two\nlines")), "two\nlines.\n\n");
  EXPECT_EQ(Reported(std::runtime_error("plain")), "plain.\n\n");
  EXPECT_EQ(Reported(std::bad_alloc()), "Out of memory.\n\n");
  // Derives from std::bad_alloc, so it must give the same fixed text.
  EXPECT_EQ(Reported(std::bad_array_new_length()), "Out of memory.\n\n");
}

// The pieces count as one answer: "Y" then "" is yes, but "Y" then "Y" makes two bytes and is no.
TEST(YesAnswerTest, OnlyTheOneByteYOrLowerYIsYes) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"Y"}, true},     {{"y"}, true},     {{""}, false},       {{}, false},
      {{"Y", ""}, true}, {{"", "y"}, true}, {{"Y", "Y"}, false}, {{"y", " "}, false},
  };
  for (const auto& [pieces, yes] : cases) {
    YesAnswer answer;
    for (const std::string& piece : pieces) answer.Feed(piece);
    EXPECT_EQ(answer.IsYes(), yes) << ::testing::PrintToString(pieces);
  }
}

}  // namespace
}  // namespace orvantis
