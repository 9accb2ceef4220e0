// SPDX-License-Identifier: MIT
// A Paradox table protected by a password, opened by a user at a terminal:
// the password is asked on the terminal, asked again while it is wrong, and a
// cancel is a failure. Nothing of the prompt reaches the dialogue's streams.

#include <gtest/gtest.h>

#include <string>

#include "paradox_tables.h"
#include "password_case.h"
#include "pseudo_terminal.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

std::string CountingRecord() { return CountingImage(); }

TEST(ParadoxPasswordTest, ThePasswordIsAskedOnTheTerminal) {
  const PasswordCase cases[] = {
      {"right", {"geheim\r"}, 0, true},
      {"wrong then right", {"falsch\r", "geheim\r"}, 1, true},
      {"cancelled", {"\x1b"}, 0, false},
      {"wrong then empty", {"falsch\r", "\r"}, 1, false},
  };
  for (const PasswordCase& c : cases) {
    Sandbox sandbox;
    MakeParadoxTable(sandbox.TablePath(), Table(kDataOnly, {CountingRecord()}, "geheim"));
    std::string before = ReadFile(sandbox.TablePath());
    PseudoTerminal tty;
    termios settings = tty.Settings();
    RunOptions options = sandbox.GuidRun("n\nn\n\n");
    tty.Attach(&options);
    Child child(options);
    for (std::size_t i = 0; i < c.typed.size(); ++i) {
      ASSERT_TRUE(tty.WaitFor("Password: ")) << c.name << ": " << tty.Output();
      tty.Send(c.typed[i]);
    }
    RunResult run = child.Wait();
    std::string screen = tty.Output();
    EXPECT_EQ(screen.find("geheim"), std::string::npos) << c.name << ": echoed";
    EXPECT_EQ(screen.find("falsch"), std::string::npos) << c.name << ": echoed";
    std::size_t wrong = 0;
    for (std::size_t at = screen.find("Wrong password"); at != std::string::npos;
         at = screen.find("Wrong password", at + 1)) {
      ++wrong;
    }
    EXPECT_EQ(wrong, static_cast<std::size_t>(c.wrong_prompts)) << c.name << ": " << screen;
    EXPECT_EQ(run.out, c.shown ? NoNoDialogue(kCountingText)
                               : "Table " + sandbox.TablePath() +
                                     " is protected by a password, and none was given.\n\n" +
                                     kClosingPrompt)
        << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_TRUE(SameSettings(settings, tty.Settings())) << c.name;
    EXPECT_EQ(ReadFile(sandbox.TablePath()), before) << c.name;
  }
}

}  // namespace
}  // namespace orvantis::test
