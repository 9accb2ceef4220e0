// SPDX-License-Identifier: MIT
// The clipboard copy on a real X server: what other programs find on the
// clipboard once the program has ended, and the runs in which no clipboard can
// be taken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sandbox.h"
#include "wayland_display.h"
#include "x_display.h"

namespace orvantis::test {
namespace {

// A 1x1 PNG image: what the clipboard holds before the copy.
const std::string kImage(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
    "\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63"
    "\x64\x60\xf8\x5f\x0f\x00\x02\x87\x01\x80\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45\x4e\x44"
    "\xae\x42\x60\x82",
    70);

std::string Asked() {
  return std::string("Orvantis GUID is ") + kCountingText + ".\n\n" + kClipboardQuestion + "\n";
}

std::string CopiedDialogue() {
  return Asked() + "GUID copied to the clipboard.\n\n" + kFileQuestion +
         "\nGUID not saved to file.\n\n" + kClosingPrompt;
}

std::string CannotOpenDialogue() { return Asked() + "Cannot open clipboard.\n\n" + kClosingPrompt; }

// What stands on a run's PATH under a helper's name: the installed helper, or
// a stand-in that notes that it was started (in NAME.ran) and then exits with 1
// or, like a helper whose forked server waits on a display that never answers,
// never finishes.
enum class Kind { kReal, kExits1, kHangs };
struct Tool {
  std::string name;
  Kind kind;
};

std::vector<std::string> Names(const std::vector<pid_t>& pids) {
  std::vector<std::string> names;
  for (pid_t pid : pids) names.push_back(ProcessName(pid));
  return names;
}

// One field ("SigIgn", "SigBlk") of /proc/PID/status, a mask of signals.
std::uint64_t SignalMask(pid_t pid, const std::string& field) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0)
      return std::stoull(line.substr(field.size() + 1), nullptr, 16);
  }
  ADD_FAILURE() << field << " not found for " << pid;
  return 0;
}

pid_t SessionOf(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string state;
  pid_t parent = 0, group = 0, session = 0;
  fields >> state >> parent >> group >> session;
  return session;
}

std::vector<std::string> OpenFiles(pid_t pid) {
  std::vector<std::string> targets;
  std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  for (int fd = 0; fd < 256; ++fd) {
    char target[4096];
    ssize_t n = readlink((folder + "/" + std::to_string(fd)).c_str(), target, sizeof target);
    if (n > 0) targets.emplace_back(target, static_cast<std::size_t>(n));
  }
  return targets;
}

std::uint64_t Bit(int signal_number) { return std::uint64_t{1} << (signal_number - 1); }

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.MakeSqliteTable(
        "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES "
        "(x'000102030405060708090A0B0C0D0E0F')");
    WriteFile(ImagePath(), kImage);
  }

  std::string ImagePath() const { return sandbox_.dir() / "image.png"; }

  // A folder holding only `tools`, to be a run's whole PATH.
  std::string MakeBin(const std::vector<Tool>& tools) {
    std::string bin = sandbox_.dir() / ("bin" + std::to_string(bins_++));
    mkdir(bin.c_str(), 0755);
    for (const Tool& tool : tools) {
      std::string path = bin + "/" + tool.name;
      if (tool.kind == Kind::kReal) {
        EXPECT_EQ(symlink(("/usr/bin/" + tool.name).c_str(), path.c_str()), 0) << tool.name;
        continue;
      }
      WriteFile(path, std::string("#!/bin/sh\n: > \"$0.ran\"\n") +
                          (tool.kind == Kind::kExits1 ? "exit 1\n" : "/bin/sleep 60 &\nwait\n"));
      chmod(path.c_str(), 0755);
    }
    return bin;
  }

  RunOptions Run(const std::string& input, const std::string& display, const std::string& bin) {
    RunOptions options = sandbox_.GuidRun(input);
    if (!display.empty()) options.env["DISPLAY"] = display;
    if (!bin.empty()) options.env["PATH"] = bin;
    return options;
  }

  Sandbox sandbox_;
  int bins_ = 0;
};

// The text replaces an image, and it is served after the program has ended by
// the first helper that works, in the order wl-copy, xsel, xclip.
TEST_F(ClipboardTest, AYesLeavesExactlyTheTextOnTheClipboardInPlaceOfAnImage) {
  struct Case {
    const char* name;
    std::vector<Tool> path;
    bool names_wayland;  // WAYLAND_DISPLAY set, with no compositor behind it
    const char* server;
  };
  const Case cases[] = {
      {"xsel and xclip", {{"xsel", Kind::kReal}, {"xclip", Kind::kReal}}, false, "xsel"},
      {"xclip alone", {{"xclip", Kind::kReal}}, false, "xclip"},
      {"xsel alone", {{"xsel", Kind::kReal}}, false, "xsel"},
      {"an xsel that fails", {{"xsel", Kind::kExits1}, {"xclip", Kind::kReal}}, false, "xclip"},
      {"Wayland named but absent",
       {{"wl-copy", Kind::kReal}, {"xsel", Kind::kReal}, {"xclip", Kind::kReal}},
       true,
       "xsel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XServer x;
    ClipboardOwner owner(x.display(), ImagePath(), "image/png");
    RunOptions options = Run("y\n", x.display(), MakeBin(c.path));
    if (c.names_wayland) {
      options.env["WAYLAND_DISPLAY"] = "wayland-absent";
      options.env["XDG_RUNTIME_DIR"] = sandbox_.dir() / "home";
    }
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.out, CopiedDialogue());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);

    EXPECT_TRUE(owner.Ended()) << "the image's owner was not told that it lost the clipboard";
    RunResult paste = ReadClipboard(x.display());
    EXPECT_EQ(paste.out, kCountingText);
    EXPECT_EQ(paste.exit_code, 0);
    RunResult targets = ReadClipboard(x.display(), "TARGETS");
    EXPECT_EQ(targets.out.find("image/png"), std::string::npos) << targets.out;
    EXPECT_EQ(Names(ProcessesOnDisplay(x.display())), std::vector<std::string>{c.server});
  }
}

// On Wayland, wl-copy comes first and its server keeps the text.
TEST_F(ClipboardTest, OnWaylandAYesLeavesExactlyTheTextWithTheCompositor) {
  WaylandCompositor wayland(sandbox_.dir() / "runtime");
  const std::map<std::string, std::string> session = {{"XDG_RUNTIME_DIR", wayland.runtime_dir()},
                                                      {"WAYLAND_DISPLAY", wayland.display()}};
  auto wayland_run = [&session](std::vector<std::string> argv) {
    RunOptions options;
    options.argv = std::move(argv);
    options.env = session;
    options.timeout_seconds = 20;
    return options;
  };
  auto types = [&] { return RunProgram(wayland_run({"/usr/bin/wl-paste", "--list-types"})).out; };

  RunOptions image = wayland_run({"/usr/bin/wl-copy", "--foreground", "--type", "image/png"});
  image.in = {Stream::kFile, "", ImagePath()};
  image.out = image.err = {Stream::kFile, "", "/dev/null"};
  image.timeout_seconds = 10;
  Child owner(image);
  for (int tries = 0; types().find("image/png") == std::string::npos; ++tries) {
    ASSERT_LT(tries, 1000) << "wl-copy did not take the clipboard";
    usleep(10000);
  }

  // The whole system PATH: wl-copy runs cat to take in the text.
  RunOptions options = Run("y\n", "", "");
  options.env.insert(session.begin(), session.end());
  XServer x;  // also there, but Wayland comes first
  options.env["DISPLAY"] = x.display();
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.out, CopiedDialogue());
  EXPECT_EQ(run.err, "");

  EXPECT_FALSE(owner.Wait().timed_out)
      << "the image's owner was not told that it lost the clipboard";
  EXPECT_EQ(RunProgram(wayland_run({"/usr/bin/wl-paste", "--no-newline"})).out, kCountingText);
  EXPECT_EQ(types().find("image/png"), std::string::npos);
  EXPECT_EQ(ReadClipboard(x.display()).out, "");
}

TEST_F(ClipboardTest, ANoLeavesTheClipboardAsItWas) {
  XServer x;
  ClipboardOwner owner(x.display(), ImagePath(), "image/png");
  RunResult run = RunProgram(Run("n\nn\n", x.display(), ""));
  EXPECT_EQ(run.out, NoNoDialogue(kCountingText));
  EXPECT_EQ(ReadClipboard(x.display(), "image/png").out, kImage);
  EXPECT_EQ(Names(ProcessesOnDisplay(x.display())), std::vector<std::string>{"xclip"})
      << "only the image's owner";
}

// The helper's server outlives the program: it must not hold the program's
// files, share its session, or keep signal settings that the program had.
TEST_F(ClipboardTest, TheServerThatKeepsTheTextHoldsNothingOfTheProgram) {
  XServer x;
  RunOptions options = Run("y\n", x.display(), MakeBin({{"xclip", Kind::kReal}}));
  const std::string table = sandbox_.TablePath();
  const std::string pid_file = sandbox_.dir() / "program.pid";
  options.before_exec = [&table, &pid_file] {
    WriteFile(pid_file, std::to_string(getpid()));
    // A descriptor that a careless parent left open (no close-on-exec).
    dup2(open(table.c_str(), O_RDONLY), 9);
    // What nohup or a parent's own blocking would hand down.
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
  };
  RunResult run = RunProgram(options);
  ASSERT_EQ(run.out, CopiedDialogue());

  std::vector<pid_t> servers = ProcessesOnDisplay(x.display());
  ASSERT_EQ(Names(servers), std::vector<std::string>{"xclip"});
  pid_t server = servers.front();
  EXPECT_NE(SessionOf(server), std::stoi(ReadFile(pid_file)));
  EXPECT_EQ(SignalMask(server, "SigBlk"), 0u);
  EXPECT_EQ(SignalMask(server, "SigIgn") & (Bit(SIGINT) | Bit(SIGHUP) | Bit(SIGPIPE)), 0u);
  std::vector<std::string> files = OpenFiles(server);
  ASSERT_GE(files.size(), 3u);
  EXPECT_EQ(files[1], "/dev/null");
  EXPECT_EQ(files[2], "/dev/null");
  EXPECT_EQ(std::count(files.begin(), files.end(), table), 0);
  EXPECT_EQ(ReadClipboard(x.display()).out, kCountingText);
}

// Each ends the offer with the failure, skips the file question and goes on to
// the closing prompt.
TEST_F(ClipboardTest, WhenNoHelperTakesTheClipboardTheCopyFails) {
  enum Display { kNoDisplay, kAbsentDisplay, kLiveDisplay, kFrozenDisplay };
  struct Case {
    const char* name;
    Display display;
    std::vector<Tool> path;
    std::vector<std::string> started;      // stand-ins that must have been tried
    std::vector<std::string> not_started;  // stand-ins that must not have been
  };
  const std::vector<Tool> real = {{"xsel", Kind::kReal}, {"xclip", Kind::kReal}};
  const Case cases[] = {
      {"no display", kNoDisplay, real, {}, {}},
      {"a display that does not exist", kAbsentDisplay, real, {}, {}},
      {"no helper on the PATH", kLiveDisplay, {}, {}, {}},
      {"helpers that exit 1",
       kLiveDisplay,
       {{"xsel", Kind::kExits1}, {"xclip", Kind::kExits1}},
       {"xsel", "xclip"},
       {}},
      // The first helper hangs on the display; no other is tried after it.
      // Its whole process group is killed, a server that it forked included.
      {"a helper that never finishes",
       kLiveDisplay,
       {{"xsel", Kind::kHangs}, {"xclip", Kind::kExits1}},
       {"xsel"},
       {"xclip"}},
      {"a frozen display",
       kFrozenDisplay,
       {{"xsel", Kind::kReal}, {"xclip", Kind::kExits1}},
       {},
       {"xclip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<XServer> x;
    std::string display;
    if (c.display == kAbsentDisplay) display = AbsentDisplay();
    if (c.display == kLiveDisplay || c.display == kFrozenDisplay) display = x.emplace().display();
    if (c.display == kFrozenDisplay) x->Freeze();
    std::string bin = MakeBin(c.path);

    RunResult run = RunProgram(Run("y\ny\n", display, bin));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.out, CannotOpenDialogue());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
    for (const std::string& name : c.started) {
      EXPECT_EQ(access((bin + "/" + name + ".ran").c_str(), F_OK), 0) << name << " not tried";
    }
    for (const std::string& name : c.not_started) {
      EXPECT_NE(access((bin + "/" + name + ".ran").c_str(), F_OK), 0) << name << " tried";
    }
    if (!display.empty()) {
      EXPECT_EQ(Names(ProcessesOnDisplay(display)), std::vector<std::string>{})
          << "a helper was left running";
    }
  }
}

}  // namespace
}  // namespace orvantis::test
