// SPDX-License-Identifier: MIT
// A Paradox table protected by a password, opened by orvantis-guid.exe under
// Wine at a terminal: the prompt is on the console (CONIN$ and CONOUT$, echo
// off), asked again while the password is wrong; Ctrl-C or an empty answer
// gives none.
// Wine's console draws on the terminal with cursor sequences of its own, so
// the transcript is compared by what a user reads in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "paradox_tables.h"
#include "password_case.h"
#include "pseudo_terminal.h"
#include "sandbox.h"
#include "wine_harness.h"

namespace orvantis::test {
namespace {

// A hang guard for each step of a run under Wine on a busy machine.
constexpr int kStepTimeoutMs = 120000;

// What a user reads on the terminal: without the console's escape sequences
// (ESC [ ... final byte) and carriage returns.
std::string Readable(const std::string& screen) {
  std::string text;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
      i += 2;
      while (i < screen.size() && !(screen[i] >= '@' && screen[i] <= '~')) ++i;
    } else if (screen[i] != '\r') {
      text += screen[i];
    }
  }
  return text;
}

// Wine's console takes the terminal (echo and line editing off) only once the
// program first reads from it, a moment after the prompt is drawn; until then
// the terminal itself echoes what is typed, as it would for any program that
// has not read yet. A user's keys come later than a test's: wait for that.
bool ConsoleReads(const PseudoTerminal& tty) {
  for (int i = 0; i < kStepTimeoutMs / 10; ++i) {
    if (!(tty.Settings().c_lflag & ECHO)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// `screen` as one line: the console breaks lines at its width of 80.
std::string Unwrapped(std::string screen) {
  std::erase(screen, '\n');
  return screen;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(WinePasswordTest, ThePasswordIsAskedOnTheConsole) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
  // A terminal's Backspace sends DEL (0x7f), which the console gives as a
  // backspace key. The prompt's cancel keys are Escape and Ctrl-C, which the
  // system's console gives as the characters 0x1b and 0x03 while the prompt
  // has its line editing and Ctrl-C handling off. Wine's console, reading a
  // terminal, turns neither into a character: a lone ESC becomes an Escape key
  // without one, and Ctrl-C stays the terminal's interrupt signal. It gives
  // 0x1b for Alt+Escape (ESC ESC), which stands for Escape here.
  const PasswordCase cases[] = {
      {"right", {"geheim\r"}, 0, true},
      {"wrong then right", {"falsch\r", "geheimx\x7f\r"}, 1, true},
      {"cancelled", {"\x1b\x1b"}, 0, false},
      {"wrong then cancelled while typing", {"falsch\r", "gehe\x1b\x1b"}, 1, false},
      {"wrong then empty", {"falsch\r", "\r"}, 1, false},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    MakeParadoxTable(sandbox.TablePath(), Table(kDataOnly, {CountingImage()}, "geheim"));
    const std::string before = ReadFile(sandbox.TablePath());
    PseudoTerminal tty;
    RunOptions options = UnderWine(sandbox.GuidRun(""), "orvantis-guid");
    // The terminal is the console: Wine makes one only for a program whose
    // standard streams are a terminal.
    options.in = options.out = options.err = {Stream::kFile, "", "/dev/tty"};
    options.timeout_seconds = 600;
    tty.Attach(&options);
    Child child(options);
    for (const std::string& typed : c.typed) {
      // The prompt's last blank is drawn as a cursor move.
      ASSERT_TRUE(tty.WaitFor("Password:", kStepTimeoutMs)) << Readable(tty.Output());
      ASSERT_TRUE(ConsoleReads(tty));
      tty.Send(typed);
    }
    // The dialogue's questions and the closing prompt, answered when asked.
    const std::vector<std::string> questions = {"(Enter 'Y' or 'N')", "(Enter 'Y' or 'N')"};
    if (c.shown) {
      for (const std::string& question : questions) {
        ASSERT_TRUE(tty.WaitFor(question, kStepTimeoutMs)) << Readable(tty.Output());
        ASSERT_TRUE(ConsoleReads(tty));
        tty.Send("n\r");
      }
    }
    ASSERT_TRUE(tty.WaitFor("to close this program", kStepTimeoutMs)) << Readable(tty.Output());
    ASSERT_TRUE(ConsoleReads(tty));
    tty.Send("\r");
    RunResult run = child.Wait();
    const std::string screen = Readable(tty.Output());
    const std::string line = Unwrapped(screen);
    for (const char* typed : {"geheim", "falsch", "gehe"}) {
      EXPECT_EQ(line.find(typed), std::string::npos) << "echoed: " << screen;
    }
    EXPECT_EQ(Count(screen, "Table \"scid.db\" is protected by a password.\n"), 1u) << screen;
    EXPECT_EQ(Count(screen, "Wrong password for table \"scid.db\".\n"),
              static_cast<std::size_t>(c.wrong_prompts))
        << screen;
    // What follows the last prompt: the GUID, or the failure that none was given.
    const std::string after_prompt = line.substr(line.rfind("Password:"));
    const std::string follows = c.shown ? "Orvantis GUID is " + std::string(kCountingText) + "."
                                        : "Table " + sandbox.TablePath() +
                                              " is protected by a password, and none was given.";
    EXPECT_NE(after_prompt.find(follows), std::string::npos) << screen;
    EXPECT_EQ(line.find("Orvantis GUID is") != std::string::npos, c.shown) << screen;
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(ReadFile(sandbox.TablePath()), before);
  }
}

}  // namespace
}  // namespace orvantis::test
