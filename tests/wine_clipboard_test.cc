// SPDX-License-Identifier: MIT
// The Windows program's clipboard under Wine, with other programs on it: what
// it leaves there after a yes and after a no, and the message when another
// program holds the clipboard open. A desktop session runs meanwhile, as it
// would on a desktop (Wine keeps the clipboard's data only while a program with
// a window runs).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "sandbox.h"
#include "wine_harness.h"

namespace orvantis::test {
namespace {

class WineClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
    sandbox_.MakeSqliteTable(
        "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
        "(x'000102030405060708090A0B0C0D0E0F')");
    session_.emplace(sandbox_);
  }

  RunOptions Probe(std::vector<std::string> args) const {
    RunOptions options = sandbox_.GuidRun("");
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return UnderWine(options, "orvantis-clipboard-probe");
  }
  RunResult Guid(const std::string& input) const {
    return RunProgram(UnderWine(sandbox_.GuidRun(input), "orvantis-guid"));
  }
  std::string Clipboard() const { return RunProgram(Probe({"get"})).out; }

  Sandbox sandbox_;
  std::optional<DesktopSession> session_;
};

const std::string kShown = std::string("Orvantis GUID is ") + kCountingText + ".\n\n";

TEST_F(WineClipboardTest, AYesLeavesExactlyTheGuidAndANoLeavesTheOldText) {
  ASSERT_EQ(RunProgram(Probe({"set", "older text"})).exit_code, 0);
  RunResult no = Guid("n\r\nn\r\n\r\n");
  EXPECT_EQ(no.out, Crlf(NoNoDialogue(kCountingText)));
  EXPECT_EQ(Clipboard(), "older text");

  RunResult yes = Guid("y\r\nn\r\n\r\n");
  EXPECT_EQ(yes.out, Crlf(kShown + kClipboardQuestion + "\nGUID copied to the clipboard.\n\n" +
                          kFileQuestion + "\nGUID not saved to file.\n\n" + kClosingPrompt));
  EXPECT_EQ(yes.exit_code, 0);
  // Read once the program has ended: the text outlives it.
  EXPECT_EQ(Clipboard(), kCountingText);
}

TEST_F(WineClipboardTest, AClipboardHeldOpenByAnotherProgramIsReportedAndTheFileIsNotOffered) {
  ASSERT_EQ(RunProgram(Probe({"set", "older text"})).exit_code, 0);
  const std::string ready = sandbox_.dir() / "holding";
  RunOptions hold = Probe({"hold", ready});
  hold.in = {Stream::kFile, "", "/dev/null"};
  hold.timeout_seconds = 300;
  Child holder(hold);
  // A hang guard, not a speed target.
  for (int i = 0; i < 600 && access(ready.c_str(), F_OK) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(access(ready.c_str(), F_OK), 0) << "the holder never opened the clipboard";
  RunResult run = Guid("y\r\ny\r\n\r\n");
  holder.Signal(SIGKILL);
  holder.Wait();
  EXPECT_EQ(run.out,
            Crlf(kShown + kClipboardQuestion + "\nCannot open clipboard.\n\n" + kClosingPrompt));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Clipboard(), "older text");
}

}  // namespace
}  // namespace orvantis::test
