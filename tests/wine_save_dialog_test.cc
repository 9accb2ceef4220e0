// SPDX-License-Identifier: MIT
// The Windows program's save dialog under Wine, on a test X display, driven
// by xdotool as a user would: the name typed, the overwrite question answered,
// Escape to cancel. Wine's paths come back as "Z:\..." (its drive for "/").

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sandbox.h"
#include "wine_harness.h"
#include "x_display.h"

namespace orvantis::test {
namespace {

const std::string kOld = "older content\r\n";

// One user's way through the dialog: what is typed into it, and how Wine's
// overwrite question (a box titled "Error") is answered, if it comes.
struct DialogCase {
  const char* name;
  const char* existing;     // a file there before the run, holding kOld; "" for none
  const char* typed;        // the file name typed; "" to press Escape at once
  const char* replace;      // "y" or "n" for the overwrite question; "" when none comes
  const char* saved;        // the file, relative to the working directory; "" when none is saved
  const char* folder = "";  // the working directory below the sandbox; "" for the sandbox
};

std::ostream& operator<<(std::ostream& os, const DialogCase& c) { return os << c.name; }

// The fields that the program gives the dialog (the filter, the extension,
// the overwrite prompt, the folder it starts in) are checked in a unit test of
// the Windows build; Wine's dialog itself is Wine's. Here: that the program
// shows it and takes its answer, a name accepted and a cancel.
const DialogCase kCases[] = {
    // The dialog starts in the working directory, whose name the ANSI code page
    // cannot spell; the console shows the letter as "?".
    {"NameWithoutExtensionGetsTxt", "", "guid", "", "guid.txt", "папка Ж"},
    {"CancelSavesNothing", "", "", "", ""},
};

// What the console shows of `text`: Wine's code page here (1252) lacks the
// Cyrillic letters, each shown as "?".
std::string ShownInCodePage(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xD0 || c == 0xD1) {
      shown += '?';
      ++i;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

class WineSaveDialogTest : public ::testing::TestWithParam<DialogCase> {
 protected:
  void SetUp() override {
    if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
    sandbox_.MakeSqliteTable(
        "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
        "(x'000102030405060708090A0B0C0D0E0F')");
    std::filesystem::create_directory(sandbox_.dir() / "sub");
    dir_ = std::filesystem::canonical(sandbox_.dir().path()).string();
    // Wine's desktop process takes the display of the program that starts it:
    // one left from an earlier test (with no display) must be gone first.
    ASSERT_TRUE(WaitUntil([] { return Desktops().empty(); })) << "a desktop process stays";
  }

  void TearDown() override {
    // Nothing of Wine may keep this display once the server is gone.
    EXPECT_TRUE(WaitUntil([this] { return ProcessesOnDisplay(x_.display()).empty(); }));
  }

  static std::vector<pid_t> Desktops() {
    std::vector<pid_t> desktops;
    for (pid_t pid : ProcessesWithEnvironment("WINEPREFIX=" + WinePrefix())) {
      if (ProcessName(pid) == "explorer.exe") desktops.push_back(pid);
    }
    return desktops;
  }

  // A hang guard, not a speed target.
  template <typename Condition>
  static bool WaitUntil(Condition condition) {
    for (int i = 0; i < 600; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
  }

  RunResult Xdotool(std::vector<std::string> args) const {
    RunOptions options;
    options.argv = {"/usr/bin/xdotool"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = {{"DISPLAY", x_.display()}};
    options.timeout_seconds = 30;
    return RunProgram(options);
  }

  // The visible window titled `title`, once it is shown (the dialog takes
  // seconds when Wine's desktop starts with it), focused for typing: there
  // is no window manager to give it the focus.
  std::string Focus(const std::string& title) const {
    std::string window;
    WaitUntil([&] {
      window = Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).out;
      return !window.empty();
    });
    window = window.substr(0, window.find('\n'));
    if (!window.empty()) Xdotool({"windowfocus", "--sync", window});
    return window;
  }

  std::string Path(const std::string& relative) const {
    const std::string folder = GetParam().folder;
    return dir_ + "/" + (folder.empty() ? "" : folder + "/") + relative;
  }

  Sandbox sandbox_;
  XServer x_{"1024x768x24"};
  std::string dir_;
};

TEST_P(WineSaveDialogTest, Dialog) {
  const DialogCase& c = GetParam();
  if (*c.existing != '\0') WriteFile(Path(c.existing), kOld);

  RunOptions options = UnderWine(sandbox_.GuidRun("n\r\ny\r\n\r\n"), "orvantis-guid");
  options.env["DISPLAY"] = x_.display();
  if (*c.folder != '\0') {
    std::filesystem::create_directory(dir_ + "/" + c.folder);
    options.cwd = dir_ + "/" + c.folder;
    options.env["LANG"] = "C.UTF-8";  // Wine reads the Linux names as UTF-8
  }
  options.timeout_seconds = 240;
  Child run(options);

  const std::string dialog = Focus("Save As");
  ASSERT_FALSE(dialog.empty()) << "no save dialog";
  if (*c.typed != '\0') {
    Xdotool({"type", "--delay", "20", c.typed});
    Xdotool({"key", "Return"});
  }
  if (*c.replace != '\0') {
    ASSERT_FALSE(Focus("Error").empty()) << "no overwrite question";
    Xdotool({"key", c.replace});
  }
  if (*c.saved == '\0') {
    Focus("Save As");
    Xdotool({"key", "Escape"});
  }
  RunResult result = run.Wait();

  const std::string file_line =
      *c.saved == '\0' ? "GUID not saved to file."
                       : "GUID saved to file \"" + ShownInCodePage(WinePath(Path(c.saved))) + "\".";
  EXPECT_EQ(result.out, Crlf(std::string("Orvantis GUID is ") + kCountingText + ".\n\n" +
                             kClipboardQuestion + "\nGUID not copied to clipboard.\n\n" +
                             kFileQuestion + "\n" + file_line + "\n\n" + kClosingPrompt));
  EXPECT_EQ(result.exit_code, 0);
  if (*c.saved != '\0') {
    // Exactly the 38 characters: no line break, no terminating zero.
    EXPECT_EQ(ReadFile(Path(c.saved)), kCountingText);
  }
  if (*c.existing != '\0' && *c.saved == '\0') {
    EXPECT_EQ(ReadFile(Path(c.existing)), kOld);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WineSaveDialogTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvantis::test
