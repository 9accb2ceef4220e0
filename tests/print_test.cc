// SPDX-License-Identifier: MIT
// `orvantis-guid --print` on the real program: the GUID obtained as the
// dialogue obtains it, and only its text and a line break on standard output;
// failures on standard error in the dialogue's words; a status of its own for
// the null GUID.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "paradox_tables.h"
#include "pseudo_terminal.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

// A status apart from the 0 of a printed GUID and the 1 of a failure, so that a caller can tell a
// null GUID from both without reading the output.
constexpr int kNullGuidStatus = 3;

// Only builds the options and starts nothing, so that a test can still change the output stream,
// attach a terminal or set a hook before the run.
RunOptions PrintRun(const Sandbox& sandbox) {
  // Answers on standard input would be read by the dialogue; --print must not.
  RunOptions options = sandbox.GuidRun("y\ny\n\n");
  options.argv.push_back("--print");
  return options;
}

RunResult RunPrint(const Sandbox& sandbox) { return RunProgram(PrintRun(sandbox)); }

// The table has its field but no record, so the first run must make a GUID and store it before
// printing. The second run and the dialogue must then find that one.
TEST(PrintTest, TheFirstRunStoresTheGuidAndLaterRunsPrintTheSame) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  RunResult first = RunPrint(sandbox);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.err, "");
  // 38 characters of GUID text and one line break. The assertion stops the test here, since the
  // checks below cut the GUID out of this output by position.
  ASSERT_EQ(first.out.size(), 39u) << first.out;
  const std::string guid = first.out.substr(0, 38);
  EXPECT_EQ(first.out, guid + "\n");
  // Compares the stored bytes, not only the text: ImageOf turns the printed GUID back into its
  // image. SQLite's hex() gives capitals, hence lower(). The leading "1|" is the record count.
  EXPECT_EQ(sandbox.Query("SELECT count(*), lower(hex(Data)) FROM scid"),
            "1|" + Hex(ImageOf(guid)) + "\n");

  RunResult second = RunPrint(sandbox);
  EXPECT_EQ(second.out, guid + "\n");
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.exit_code, 0);
  // The dialogue shows the same GUID.
  EXPECT_EQ(ShownGuid(sandbox.RunGuid("n\nn\n\n")), guid);
  // Still one record after three runs: a run that finds a GUID adds none.
  EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "1\n");
}

// The sixteen bytes all differ, so one that was lost or moved would change the printed text.
TEST(PrintTest, AStoredGuidIsPrintedAsItIs) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable(
      "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
      "(x'000102030405060708090A0B0C0D0E0F')");
  RunResult run = RunPrint(sandbox);
  EXPECT_EQ(run.out, std::string(kCountingText) + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

// The line on standard error for a missing table: where it was looked for,
// and how to make it.
std::string NoTableLine(const Sandbox& s) {
  return "orvantis-guid: no table scid.db in data source Orvantis (the folder " + s.DataDir() +
         ", defined in " + s.DataSourceFile() +
         "); 'orvantis-datasource create-table Orvantis' makes it\n";
}

// Standard error says why, in one line that a boot log keeps.
TEST(PrintTest, NoStoredGuidPrintsTheNullGuidWithAStatusOfItsOwn) {
  // `err` is a function because the expected line can hold paths of the sandbox, which exists only
  // once the loop has made it. `remains` is null where the case leaves no table to query.
  const struct {
    const char* name;
    std::function<void(Sandbox&)> make;
    const char* remains;  // the data folder afterwards, or the table's rows
    std::function<std::string(const Sandbox&)> err;
  } cases[] = {
      {"no table", [](Sandbox&) {}, nullptr, NoTableLine},
      {"a folder named scid.db",
       [](Sandbox& s) { ASSERT_EQ(mkdir(s.TablePath().c_str(), 0755), 0); }, nullptr, NoTableLine},
      {"a blank Data",
       [](Sandbox& s) {
         // Here a record exists but its Data is NULL. The run must report that and leave the
         // record as it is, neither filling it in nor adding another.
         s.MakeSqliteTable("CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (NULL)");
       },
       "1|\n",
       [](const Sandbox&) -> std::string {
         return "orvantis-guid: the first record of table scid.db in data source Orvantis holds "
                "no GUID: its Data is blank\n";
       }},
  };
  for (const auto& c : cases) {
    Sandbox sandbox;
    c.make(sandbox);
    RunResult run = RunPrint(sandbox);
    EXPECT_EQ(run.out, std::string(kNullText) + "\n") << c.name;
    EXPECT_EQ(run.err, c.err(sandbox)) << c.name;
    EXPECT_EQ(run.exit_code, kNullGuidStatus) << c.name;
    if (c.remains) {
      // SQLite's hex() of NULL is an empty text, so the untouched record reads as "1|" with
      // nothing after the bar.
      EXPECT_EQ(sandbox.Query("SELECT count(*), hex(Data) FROM scid"), c.remains) << c.name;
    } else {
      // Nothing was created in the table's place.
      struct stat st;
      // Passes when nothing is at the path, or when it is the folder that the case itself made; a
      // table file there fails. `st` is read only after stat succeeded.
      EXPECT_TRUE(stat(sandbox.TablePath().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) << c.name;
    }
    // The dialogue runs last, so that the checks above see only what --print left behind.
    EXPECT_EQ(ShownGuid(sandbox.RunGuid("n\nn\n\n")), kNullText) << c.name;
  }
}

// Each case runs --print and the dialogue on the same sandbox and compares their words. `make`
// also gets the run's options, because one case has to change the child process and not just the
// files.
TEST(PrintTest, AFailureIsTheDialoguesLineOnStandardErrorAndNothingOnStandardOutput) {
  const struct {
    const char* name;
    std::function<void(Sandbox&, RunOptions&)> make;
  } cases[] = {
      {"unknown data source",
       [](Sandbox& s, RunOptions&) { s.WriteDataSources("[Other]\ntype = STANDARD\npath = .\n"); }},
      {"not a table file",
       [](Sandbox& s, RunOptions&) { WriteFile(s.TablePath(), std::string(2048, 'x')); }},
      {"no field Data",
       [](Sandbox& s, RunOptions&) {
         s.MakeSqliteTable("CREATE TABLE scid (Other BLOB); INSERT INTO scid VALUES (x'00')");
       }},
      {"Data of 8 bytes",
       [](Sandbox& s, RunOptions&) {
         // Eight bytes are half of a GUID's sixteen: the field exists and is not blank, yet holds
         // no whole GUID.
         s.MakeSqliteTable(
             "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (x'0001020304050607')");
       }},
      {"an empty table that can only be read",
       [](Sandbox& s, RunOptions& options) {
         // With no record to read, the program has to store a new GUID, and that write is what
         // fails.
         s.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
         // The folder is closed to writing as well as the file, since SQLite creates its journal
         // beside the database. A failed assertion leaves only this lambda; the loop would still
         // run the case.
         ASSERT_EQ(chmod(s.TablePath().c_str(), 0444), 0);
         ASSERT_EQ(chmod(s.DataDir().c_str(), 0555), 0);
         // Mode bits do not hold back a process with root's rights, so this case needs a hook in
         // the child besides the two chmod calls.
         options.before_exec = DropFileModeOverride;
       }},
  };
  for (const auto& c : cases) {
    Sandbox sandbox;
    RunOptions print = PrintRun(sandbox);
    RunOptions dialogue = sandbox.GuidRun("n\nn\n\n");
    c.make(sandbox, print);
    // `make` set the hook on the --print options only. Without this copy the dialogue could run
    // with other rights and fail differently, or not at all.
    dialogue.before_exec = print.before_exec;
    RunResult printed = RunProgram(print);
    RunResult shown = RunProgram(dialogue);
    // An ordinary user can remove nothing from a folder of mode 0555, so write permission returns
    // before the sandbox goes out of scope. For the other cases this does no harm.
    chmod(sandbox.DataDir().c_str(), 0755);
    EXPECT_EQ(printed.out, "") << c.name;
    EXPECT_EQ(printed.exit_code, 1) << c.name;
    // back() on an empty string is undefined, so an empty message must end the test first.
    ASSERT_FALSE(printed.err.empty()) << c.name;
    EXPECT_EQ(printed.err.back(), '\n') << c.name;
    // The dialogue's failure line, word for word.
    EXPECT_EQ(shown.out, printed.err + "\n" + kClosingPrompt) << c.name;
  }
}

// Each case starts from an empty table, so the GUID is made and stored in the same run whose
// output then fails.
TEST(PrintTest, AnOutputThatCannotBeWrittenIsAFailureButTheGuidStaysStored) {
  const struct {
    const char* name;
    Stream out;
    const char* err;
  } cases[] = {
      // The program's own number for a stream that is not open has no words.
      {"closed", {Stream::kClosed, "", ""}, "I/O error 103.\n"},
      {"a pipe without a reader", {Stream::kPipeNoReader, "", ""}, "I/O error 32 (Broken pipe).\n"},
      {"a full device",
       {Stream::kFile, "", "/dev/full"},
       "I/O error 28 (No space left on device).\n"},
  };
  for (const auto& c : cases) {
    Sandbox sandbox;
    sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
    RunOptions options = PrintRun(sandbox);
    options.out = c.out;
    RunResult run = RunProgram(options);
    // A write to a pipe without a reader raises SIGPIPE, which by default kills the process.
    // Status 1 and the message require the program to receive the error and report it instead.
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    // The first write happened before the output failed: the next run prints it.
    EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "1\n") << c.name;
    RunResult next = RunPrint(sandbox);
    EXPECT_EQ(next.exit_code, 0) << c.name;
    // The cut at 38 drops the line break, so what the next run printed is compared with the stored
    // bytes.
    EXPECT_EQ(sandbox.Query("SELECT lower(hex(Data)) FROM scid"),
              Hex(ImageOf(next.out.substr(0, 38))) + "\n")
        << c.name;
  }
}

// PrintRun leaves answers on standard input in every case. Without a terminal they must not be
// taken for a password, and the outcome is the same as when the prompt is cancelled with Escape.
TEST(PrintTest, TheTablePasswordIsAskedOnTheTerminalOnlyAndRefusedWithoutOne) {
  const struct {
    const char* name;
    bool terminal;
    const char* typed;  // nullptr: nothing
    bool printed;
  } cases[] = {
      {"no terminal", false, nullptr, false},
      {"the right password", true, "geheim\r", true},
      {"cancelled", true, "\x1b", false},
  };
  for (const auto& c : cases) {
    Sandbox sandbox;
    MakeParadoxTable(sandbox.TablePath(), Table(kDataOnly, {CountingImage()}, "geheim"));
    PseudoTerminal tty;
    RunOptions options = PrintRun(sandbox);
    // Attach changes the options, so it must come before the child is started from them.
    if (c.terminal) tty.Attach(&options);
    Child child(options);
    if (c.typed) {
      // Typing waits for the prompt: keys sent while the terminal still echoes would appear in its
      // output and fail the last check.
      ASSERT_TRUE(tty.WaitFor("Password: ")) << c.name << ": " << tty.Output();
      tty.Send(c.typed);
    }
    RunResult run = child.Wait();
    if (c.printed) {
      EXPECT_EQ(run.out, std::string(kCountingText) + "\n") << c.name;
      EXPECT_EQ(run.err, "") << c.name;
      EXPECT_EQ(run.exit_code, 0) << c.name;
    } else {
      EXPECT_EQ(run.out, "") << c.name;
      EXPECT_EQ(run.err, "Table " + sandbox.TablePath() +
                             " is protected by a password, and none was given.\n")
          << c.name;
      EXPECT_EQ(run.exit_code, 1) << c.name;
    }
    if (c.terminal) {
      EXPECT_EQ(tty.Output().find("geheim"), std::string::npos) << c.name;
    }
  }
}

TEST(PrintTest, BashCompletionOffersTheOptionsNotYetGiven) {
  const struct {
    // Pasted unquoted into a bash array, so '' becomes an empty last word, as after a typed space.
    // "orvantis-guid --print ''" gives three words and COMP_CWORD 2.
    const char* words;  // the command line so far; the last word is completed
    // The replies joined by single spaces, so their order counts too.
    const char* offered;
  } cases[] = {
      {"orvantis-guid --p", "--print"},
      {"orvantis-guid --", "--print --deadline= --verbose --help --version"},
      {"orvantis-guid ''", "--print --deadline= --verbose --help --version"},
      {"orvantis-guid --v", "--verbose --version"},
      {"orvantis-guid --print ''", "--deadline= --verbose"},
      {"orvantis-guid --deadline=5 ''", "--print --verbose"},
      {"orvantis-guid --verbose --print ''", "--deadline="},
      {"orvantis-guid --print --deadline=5 --verbose ''", ""},
      {"orvantis-guid --print --h", ""},
      {"orvantis-guid --help ''", ""},
  };
  for (const auto& c : cases) {
    RunOptions options;
    // --norc and a bare PATH keep the user's own setup out. The steps are chained with &&, so if
    // one fails, echo prints nothing, and even a case that offers nothing fails for want of its
    // line break.
    options.argv = {"/bin/bash", "--norc", "-c",
                    std::string("source ") + ORVANTIS_SOURCE_DIR +
                        "/completion/orvantis-guid && COMP_WORDS=(" + c.words +
                        ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _orvantis_guid && "
                        "echo \"${COMPREPLY[*]}\""};
    options.env = {{"PATH", "/usr/bin:/bin"}};
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.err, "") << c.words;
    EXPECT_EQ(run.out, std::string(c.offered) + "\n") << c.words;
  }
}

}  // namespace
}  // namespace orvantis::test
