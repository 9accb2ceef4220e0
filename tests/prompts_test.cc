// SPDX-License-Identifier: MIT
// The data-access layer's password prompts on a pseudo-terminal that is the
// controlling terminal of a small program that asks them.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pseudo_terminal.h"

namespace orvantis::test {
namespace {

RunOptions ProbeRun(const std::vector<std::string>& args) {
  RunOptions options;
  options.argv = {BinDir() + "/orvantis-prompt-probe"};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = {{"PATH", "/usr/bin:/bin"}};
  options.in.text = "from standard input\n";  // never read as a password
  options.timeout_seconds = 30;
  return options;
}

struct Asked {
  RunResult result;
  std::string terminal;  // everything shown on the terminal
};

// Runs the probe on a terminal, types `keys` once `prompt_text` is shown.
Asked AskOnTerminal(const std::vector<std::string>& args, const std::string& prompt_text,
                    const std::string& keys) {
  PseudoTerminal tty;
  termios before = tty.Settings();
  RunOptions options = ProbeRun(args);
  tty.Attach(&options);
  Child child(options);
  EXPECT_TRUE(tty.WaitFor(prompt_text)) << tty.Output();
  tty.Send(keys);
  Asked asked{child.Wait(), ""};
  asked.terminal = tty.Output();
  EXPECT_TRUE(SameSettings(before, tty.Settings())) << "terminal settings changed";
  EXPECT_EQ(asked.result.err, "");
  return asked;
}

TEST(PromptsTest, TheLoginPromptShowsTheSourceAndUserAndReadsAnUnechoedPassword) {
  struct Case {
    std::string keys;
    std::string verdict;
  };
  const Case cases[] = {
      {"s3cret\r", "match"},
      {"s3cret\n", "match"},
      {"s3x\x7f"
       "cret\r",
       "match"},                      // Backspace
      {"junk\x15s3cret\r", "match"},  // Ctrl-U erases all
      {"s3\x1b[Dcret\r", "match"},    // an arrow key is no part of it
      {"s3\x04"
       "cret\r",
       "match"},               // Ctrl-D within the password is ignored
      {"\r", "refused"},       // empty
      {"abc\x03", "refused"},  // Ctrl-C
      {"abc\x07", "refused"},  // Ctrl-G
      {"\x1b", "refused"},     // Escape alone
      {"\x04", "refused"},     // Ctrl-D on an empty line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    Asked asked = AskOnTerminal({"login", "Central", "alice", "s3cret"}, "Password: ", c.keys);
    EXPECT_EQ(asked.result.out, c.verdict + "\n");
    EXPECT_NE(asked.terminal.find("Log in to data source \"Central\"\r\nUser name: alice\r\n"),
              std::string::npos)
        << asked.terminal;
    EXPECT_EQ(asked.terminal.find("cret"), std::string::npos) << "echoed: " << asked.terminal;
    EXPECT_EQ(asked.terminal.find("abc"), std::string::npos) << "echoed: " << asked.terminal;
  }
}

TEST(PromptsTest, TheTablePromptSaysWhenTheLastPasswordWasWrong) {
  const std::pair<std::string, std::string> cases[] = {
      {"0", "Table \"scid.db\" is protected by a password.\r\nPassword: "},
      {"1", "Wrong password for table \"scid.db\".\r\nPassword: "},
  };
  for (const auto& [again, shown] : cases) {
    Asked asked = AskOnTerminal({"table", "scid.db", again, "pw"}, shown, "pw\r");
    EXPECT_EQ(asked.result.out, "match\n");
  }
}

TEST(PromptsTest, WithoutATerminalEveryPromptIsRefused) {
  for (const char* kind : {"login", "table"}) {
    RunResult result = RunProgram(ProbeRun({kind, "Central", "0", "from standard input"}));
    EXPECT_EQ(result.out, "refused\n");
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
}  // namespace orvantis::test
