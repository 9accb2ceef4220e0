// SPDX-License-Identifier: MIT
// orvantis-guid's command line: --help and --version print and leave the
// table alone; an argument that the program does not know is refused before
// anything is read, connected or written; the options that it knows run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sandbox.h"

namespace orvantis::test {
namespace {

constexpr const char* kTryHelp = "Try 'orvantis-guid --help' for more information.\n";

TEST(CommandLineTest, HelpOrVersionPrintsAndLeavesTheTableAlone) {
  const struct {
    std::vector<std::string> args;
    const char* starts;
  } cases[] = {
      {{"--help"}, "Usage: orvantis-guid [--print] [--deadline=SECONDS] [--verbose]\n"},
      {{"--version"}, "orvantis-guid "},
      {{"--print", "--help"}, "Usage: orvantis-guid "},
      {{"--help", "--frob"}, "Usage: orvantis-guid "},  // answered as soon as it is read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Sandbox sandbox;
    sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
    RunOptions options = sandbox.GuidRun("");
    options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out.rfind(c.starts, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "0\n");
  }
}

// A pipe that holds answers and stays open: a run that read from it would
// take them, or block on it until the harness gives up.
class OpenAnswers {
 public:
  OpenAnswers() {
    if (pipe(ends_) != 0) ADD_FAILURE() << "pipe";
    if (write(ends_[1], kAnswers, sizeof kAnswers - 1) != sizeof kAnswers - 1) ADD_FAILURE();
    fcntl(ends_[0], F_SETFL, O_NONBLOCK);
  }
  ~OpenAnswers() {
    close(ends_[0]);
    close(ends_[1]);
  }
  // For the run: the child opens the same pipe by its descriptor.
  Stream Input() const {
    return Stream{Stream::kFile, "", "/proc/self/fd/" + std::to_string(ends_[0])};
  }
  std::string Left() const {
    char buffer[64];
    ssize_t got = read(ends_[0], buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
  }

  static constexpr char kAnswers[] = "y\ny\n\n";

 private:
  int ends_[2] = {-1, -1};
};

TEST(CommandLineTest, AnArgumentThatTheProgramDoesNotKnowIsRefusedBeforeAnythingElse) {
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"--prnit"}, "unrecognized option '--prnit'"},
      {{"--print", "--prnit=1"}, "unrecognized option '--prnit'"},
      {{"-p"}, "invalid option -- 'p'"},
      {{"-h"}, "invalid option -- 'h'"},
      {{"--print=yes"}, "option '--print' doesn't allow an argument"},
      {{"--help=me"}, "option '--help' doesn't allow an argument"},
      {{"--deadline"}, "option '--deadline' requires an argument"},
      {{"--print", "--deadline"}, "option '--deadline' requires an argument"},
      {{"--deadline=abc"},
       "invalid argument 'abc' for '--deadline': give seconds from 0.1 to 86400"},
      {{"--deadline", "0.05"},
       "invalid argument '0.05' for '--deadline': give seconds from 0.1 to 86400"},
      {{"--deadline=86400.001"},
       "invalid argument '86400.001' for '--deadline': give seconds from 0.1 to 86400"},
      {{"--deadline="}, "invalid argument '' for '--deadline': give seconds from 0.1 to 86400"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--print", "extra"}, "unexpected argument 'extra'"},
      {{"--", "--print"}, "unexpected argument '--print'"},
      {{""}, "unexpected argument ''"},
      {{"--prnit\x1b[2J"}, "unrecognized option '--prnit\\x1B[2J'"},
      {{"--ver"}, "option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
      {{"--verbose=1"}, "option '--verbose' doesn't allow an argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Sandbox sandbox;
    sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
    OpenAnswers answers;
    RunOptions options = sandbox.GuidRun("");
    options.in = answers.Input();
    options.timeout_seconds = 10;
    options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
    RunResult run = RunProgram(options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "orvantis-guid: " + std::string(c.problem) + "\n" + kTryHelp);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(answers.Left(), OpenAnswers::kAnswers) << "the run read standard input";
    EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "0\n");
  }
}

// The options that the program knows, in any order and either form, run the
// dialogue or print; a table file that no other program holds is read and
// written at once, whatever the deadline.
TEST(CommandLineTest, TheOptionsThatTheProgramKnowsRun) {
  const struct {
    std::vector<std::string> args;
    bool prints;
  } cases[] = {
      {{}, false},
      {{"--deadline=2.5"}, false},
      {{"--deadline", "86400"}, false},
      {{"--print", "--deadline=0.1"}, true},
      {{"--deadline", "5", "--print"}, true},
      {{"--pri"}, true},  // an option's unambiguous start, as GNU tools take it
      {{"--print", "--"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
    Sandbox sandbox;
    sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
    RunOptions options = sandbox.GuidRun("n\nn\n\n");
    options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    const std::string stored = sandbox.Query("SELECT count(*) FROM scid");
    EXPECT_EQ(stored, "1\n");
    if (c.prints) {
      EXPECT_EQ(run.out.size(), 39u) << run.out;
    } else {
      std::string guid = ShownGuid(run);
      EXPECT_EQ(run.out, NoNoDialogue(guid));
      EXPECT_NE(guid, kNullText);
    }
  }
}

TEST(CommandLineTest, AFailedWriteOfTheHelpIsReported) {
  const struct {
    const char* name;
    Stream out;
    const char* err;
  } cases[] = {
      {"closed", {Stream::kClosed, "", ""}, "orvantis-guid: write error: I/O error 103\n"},
      {"a full device",
       {Stream::kFile, "", "/dev/full"},
       "orvantis-guid: write error: I/O error 28 (No space left on device)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    RunOptions options = sandbox.GuidRun("");
    options.argv.push_back("--help");
    options.out = c.out;
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace orvantis::test
