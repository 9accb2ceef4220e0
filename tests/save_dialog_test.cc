// SPDX-License-Identifier: MIT
// The file offer's save dialog, shown by the real program on a pseudo-terminal
// that is its controlling terminal while its standard streams are pipes.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "pseudo_terminal.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

constexpr const char* kFileNamePrompt = "File name: ";

// Answers no to the clipboard (no display here), yes to the file, then Enter
// at the closing prompt.
constexpr const char* kAnswers = "n\ny\n\n";

std::string Console(const std::string& file_line) {
  return std::string("Orvantis GUID is ") + kCountingText + ".\n\n" + kClipboardQuestion +
         "\nGUID not copied to clipboard.\n\n" + kFileQuestion + "\n" + file_line + "\n\n" +
         kClosingPrompt;
}
std::string Saved(const std::string& path) {
  return Console("GUID saved to file \"" + path + "\".");
}
std::string NotSaved() { return Console("GUID not saved to file."); }

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class SaveDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.MakeSqliteTable(
        "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
        "(x'000102030405060708090A0B0C0D0E0F')");
    dir_ = std::filesystem::canonical(sandbox_.dir().path()).string();
    before_ = tty_.Settings();
  }

  // Starts the program; the dialog is on the terminal once this returns. It
  // runs in `dir_` unless `cwd` names a folder, shown in the header as `shown`.
  void Start(std::function<void()> before_exec = nullptr, const std::string& cwd = "",
             const std::string& shown = "") {
    RunOptions options = sandbox_.GuidRun(kAnswers);
    tty_.Attach(&options);
    options.timeout_seconds = 30;
    options.before_exec = std::move(before_exec);
    if (!cwd.empty()) options.cwd = cwd;
    child_.emplace(options);
    ASSERT_TRUE(tty_.WaitFor("Save as text file (*.txt) in folder " + (cwd.empty() ? dir_ : shown) +
                             "\r\n"))
        << tty_.Output();
    ASSERT_TRUE(tty_.WaitFor(kFileNamePrompt)) << tty_.Output();
  }

  // Waits for the end of the run; the terminal must be as it was.
  RunResult Finish() {
    RunResult result = child_->Wait();
    EXPECT_FALSE(result.timed_out) << tty_.Output();
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(SameSettings(before_, tty_.Settings())) << "terminal settings changed";
    return result;
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  Sandbox sandbox_;
  PseudoTerminal tty_;
  std::string dir_;
  termios before_{};
  std::optional<Child> child_;
};

TEST_F(SaveDialogTest, TypedNamesAreSavedUnderTheirFullPath) {
  struct Case {
    std::string keys;
    std::string saved_as;  // relative to the working directory
  };
  const Case cases[] = {
      {"notes\r", "notes.txt"},
      {"Notes.TXT\r", "Notes.TXT"},
      {"a.md\r", "a.md"},
      {".profile\r", ".profile.txt"},
      {"sub/../x/../b\r", "b.txt"},
      {"ac\x1b[Db\r", "abc.txt"},  // the left arrow moves, Escape in it is no cancel
      {"~/home-notes\r", "home/home-notes.txt"},
      {"home\r", "home.txt"},                // a folder's name without "/" names a file
      {"caf\xc3\xa9\r", "caf\xc3\xa9.txt"},  // UTF-8, whatever the program's locale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_NO_FATAL_FAILURE(Start());
    tty_.Send(c.keys);
    RunResult run = Finish();
    EXPECT_EQ(run.out, Saved(Path(c.saved_as)));
    EXPECT_EQ(ReadFile(Path(c.saved_as)), kCountingText);
    EXPECT_EQ(run.exit_code, 0);
  }
}

TEST_F(SaveDialogTest, TabCompletesFoldersAndTextFilesAndASecondTabLists) {
  std::filesystem::create_directory(Path("archive"));
  WriteFile(Path("readme.md"), "");
  WriteFile(Path("notes.txt"), "");
  WriteFile(Path("notebook.TXT"), "");
  struct Case {
    std::string keys;
    std::string shown;  // on the terminal before Enter
    std::string saved_as;
  };
  const Case cases[] = {
      {"arc\tnew", "archive/new", "archive/new.txt"},
      {"rea\td", "", "read.txt"},  // readme.md is not a text file: a beep
      {"no\t\tx", "notebook.TXT  notes.txt", "notex.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_NO_FATAL_FAILURE(Start());
    tty_.Send(c.keys);
    if (!c.shown.empty()) {
      EXPECT_TRUE(tty_.Shows(c.shown, 5000)) << tty_.Output();
    }
    tty_.Send("\r");
    RunResult run = Finish();
    EXPECT_EQ(run.out, Saved(Path(c.saved_as)));
  }
}

// Folder and file names may hold control bytes: shown as escapes, they can
// neither retitle the window nor clear the screen.
TEST_F(SaveDialogTest, ControlBytesInNamesAreShownAsEscapes) {
  const std::string folder = Path("\x1b]0;owned\x07");
  std::filesystem::create_directory(folder);
  WriteFile(folder + "/a\x1b[2Jx.txt", "");
  WriteFile(folder + "/a\x1b[2Jy.txt", "");
  ASSERT_NO_FATAL_FAILURE(Start(nullptr, folder, Path("\\x1B]0;owned\\x07")));
  tty_.Send("a\t\t");
  EXPECT_TRUE(tty_.Shows("a\\x1B[2Jx.txt  a\\x1B[2Jy.txt", 5000)) << tty_.Output();
  tty_.Send("\x07");
  EXPECT_EQ(Finish().out, NotSaved());
  EXPECT_EQ(tty_.Output().find("\x1b]0;"), std::string::npos);
  EXPECT_EQ(tty_.Output().find("\x1b[2J"), std::string::npos);
}

TEST_F(SaveDialogTest, AnExistingLongerFileIsReplacedOnlyAfterAYes) {
  const std::string old_content(1000, 'x');
  WriteFile(Path("old.txt"), old_content);
  for (const std::string refusal : {"n\r", "\r", "yess\r", "\x03"}) {
    SCOPED_TRACE(refusal);
    ASSERT_NO_FATAL_FAILURE(Start());
    tty_.Send("old\r");
    ASSERT_TRUE(tty_.WaitFor("old.txt already exists. Replace it? [y/N] ")) << tty_.Output();
    tty_.Send(refusal);
    ASSERT_TRUE(tty_.WaitFor(kFileNamePrompt)) << tty_.Output();  // asked again
    tty_.Send("\x07");
    EXPECT_EQ(Finish().out, NotSaved());
    EXPECT_EQ(ReadFile(Path("old.txt")), old_content);
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  tty_.Send("old\r");
  ASSERT_TRUE(tty_.WaitFor("Replace it? [y/N] ")) << tty_.Output();
  tty_.Send("y\r");
  EXPECT_EQ(Finish().out, Saved(Path("old.txt")));
  EXPECT_EQ(ReadFile(Path("old.txt")), kCountingText);
}

TEST_F(SaveDialogTest, EachCancelKeyLeavesTheDialogWithoutAFile) {
  const std::string keys[] = {
      "\x1b",     // Escape alone
      "\x03",     // Ctrl-C
      "abc\x07",  // Ctrl-G, also with a name typed
      "\x04",     // Ctrl-D on an empty line
      "\r",       // an empty name
  };
  for (const std::string& key : keys) {
    SCOPED_TRACE(::testing::PrintToString(key));
    ASSERT_NO_FATAL_FAILURE(Start());
    tty_.Send(key);
    RunResult run = Finish();
    EXPECT_EQ(run.out, NotSaved());
    EXPECT_FALSE(Exists(Path("abc.txt")));
    EXPECT_FALSE(Exists(Path(".txt")));
  }
}

TEST_F(SaveDialogTest, CtrlDOnANonEmptyLineDeletesInsteadOfCancelling) {
  ASSERT_NO_FATAL_FAILURE(Start());
  tty_.Send("abX\x1b[D\x04\r");  // left onto X, delete it
  EXPECT_EQ(Finish().out, Saved(Path("ab.txt")));
}

TEST_F(SaveDialogTest, AFolderOrAMissingFolderIsRefusedAndTheNameAskedAgain) {
  std::filesystem::create_directory(Path("archive"));
  std::filesystem::create_directory(Path("old.d"));
  struct Case {
    std::string keys;
    std::string message;
  };
  const Case cases[] = {
      {"archive/\r", Path("archive") + " is a folder."},
      {"old.d\r", Path("old.d") + " is a folder."},
      {"..\r", std::filesystem::path(dir_).parent_path().string() + " is a folder."},
      {"nowhere/a\r", "Folder " + Path("nowhere") + " does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_NO_FATAL_FAILURE(Start());
    tty_.Send(c.keys);
    ASSERT_TRUE(tty_.WaitFor(c.message)) << tty_.Output();
    ASSERT_TRUE(tty_.WaitFor(kFileNamePrompt)) << tty_.Output();
    tty_.Send("kept\r");
    EXPECT_EQ(Finish().out, Saved(Path("kept.txt")));
    EXPECT_FALSE(Exists(Path("nowhere")));
    std::filesystem::remove(Path("kept.txt"));
  }
}

TEST_F(SaveDialogTest, AFullPathOver259BytesIsNeverHandedBack) {
  // The longest name whose full path, ".txt" added, has 259 bytes.
  const std::size_t longest = 259 - (dir_.size() + 1) - 4;
  ASSERT_NO_FATAL_FAILURE(Start());
  tty_.Send(std::string(longest + 1, 'a') + "\r");
  EXPECT_EQ(Finish().out, NotSaved());
  EXPECT_FALSE(Exists(Path(std::string(longest + 1, 'a') + ".txt")));

  ASSERT_NO_FATAL_FAILURE(Start());
  tty_.Send(std::string(longest, 'a') + "\r");
  EXPECT_EQ(Finish().out, Saved(Path(std::string(longest, 'a') + ".txt")));
}

TEST_F(SaveDialogTest, AFileThatCannotBeWrittenIsReportedAndLeftAlone) {
  WriteFile(Path("locked.txt"), "keep");
  chmod(Path("locked.txt").c_str(), 0444);
  ASSERT_NO_FATAL_FAILURE(Start(IgnoresFileModes() ? DropFileModeOverride : nullptr));
  tty_.Send("locked\r");
  ASSERT_TRUE(tty_.WaitFor("Replace it? [y/N] ")) << tty_.Output();
  tty_.Send("y\r");
  RunResult run = Finish();
  EXPECT_EQ(run.out, std::string("Orvantis GUID is ") + kCountingText + ".\n\n" +
                         kClipboardQuestion + "\nGUID not copied to clipboard.\n\n" +
                         kFileQuestion + "\nFile access denied.\n\n" + kClosingPrompt);
  EXPECT_EQ(ReadFile(Path("locked.txt")), "keep");
}

TEST_F(SaveDialogTest, ASignalRestoresTheTerminalBeforeItEndsTheProgram) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    ASSERT_NO_FATAL_FAILURE(Start([] {
      rlimit no_core = {0, 0};  // SIGQUIT's default action would dump one
      setrlimit(RLIMIT_CORE, &no_core);
    }));
    tty_.Send("half");
    ASSERT_TRUE(tty_.Shows("half", 5000)) << tty_.Output();
    child_->Signal(signal_number);
    EXPECT_EQ(Finish().signal, signal_number);
  }
}

TEST_F(SaveDialogTest, AfterAStopTheDialogIsSetUpAgainAndDrawnAnew) {
  // The run leads an orphaned process group, in which SIGTSTP does not stop it:
  // what is seen is the set-up after it. SIGSTOP stops it for real.
  const std::vector<std::vector<int>> cases = {{SIGTSTP}, {SIGSTOP, SIGCONT}};
  for (const std::vector<int>& signals : cases) {
    SCOPED_TRACE(strsignal(signals.front()));
    ASSERT_NO_FATAL_FAILURE(Start());
    tty_.Send("ab");
    ASSERT_TRUE(tty_.WaitFor("ab", 5000)) << tty_.Output();
    for (int signal_number : signals) child_->Signal(signal_number);
    ASSERT_TRUE(tty_.WaitFor(std::string(kFileNamePrompt) + "ab", 5000)) << tty_.Output();
    tty_.Send("c\r");
    EXPECT_EQ(Finish().out, Saved(Path("abc.txt")));
    std::filesystem::remove(Path("abc.txt"));
  }
}

TEST(SaveDialogModuleTest, TheProgramItselfLinksNoLineEditing) {
  // The dialog's library is loaded with its module, only when a dialog is shown.
  RunOptions options;
  options.argv = {"/usr/bin/ldd", BinDir() + "/orvantis-guid"};
  options.env = {{"PATH", "/usr/bin:/bin"}};
  RunResult run = RunProgram(options);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out.find("libedit"), std::string::npos) << run.out;
}

TEST(SaveDialogWithoutTerminalTest, NoControllingTerminalMeansNotSavedAndNothingCreated) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable(
      "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
      "(x'000102030405060708090A0B0C0D0E0F')");
  auto before = std::distance(std::filesystem::directory_iterator(sandbox.dir().path()), {});
  RunResult run = sandbox.RunGuid(kAnswers);
  EXPECT_EQ(run.out, NotSaved());
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.dir().path()), {}), before);
}

}  // namespace
}  // namespace orvantis::test
