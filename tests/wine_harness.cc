// SPDX-License-Identifier: MIT
#include "wine_harness.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace orvantis::test {

// Builds Wine runs by rewriting the argv of a RunOptions: the launcher and its state file come
// first, then the program and its arguments. The desktop session is built the same way and held as
// a child process for the lifetime of its object. The path and line-ending helpers convert Linux
// text to the form the Windows side uses.
std::string WindowsBinDir() { return ORVANTIS_WINDOWS_BIN_DIR; }

bool WindowsBuildPresent() {
  return access((WindowsBinDir() + "/orvantis-guid.exe").c_str(), X_OK) == 0;
}

std::string WithoutWindowsBuild() {
  return WindowsBuildPresent() ? "" : "no Windows build in " + WindowsBinDir();
}

RunOptions UnderWine(RunOptions options, const std::string& program) {
  std::vector<std::string> argv = {ORVANTIS_WINE_RUN, ORVANTIS_WINE_STATE,
                                   WindowsBinDir() + "/" + program + ".exe"};
  // Skips argv[0], the Linux program, so argv must not be empty: {"prog", "-x"} ends as launcher,
  // state file, program.exe, "-x".
  argv.insert(argv.end(), options.argv.begin() + 1, options.argv.end());
  options.argv = argv;
  return options;
}

RunOptions WineCommand(RunOptions options, const std::vector<std::string>& command) {
  options.argv = {ORVANTIS_WINE_RUN, ORVANTIS_WINE_STATE};
  options.argv.insert(options.argv.end(), command.begin(), command.end());
  return options;
}

RunOptions WindowsGuidRun(RunOptions options) {
  return UnderWine(std::move(options), "orvantis-guid");
}

namespace {

RunOptions SessionRun(const Sandbox& sandbox) {
  RunOptions options = UnderWine(sandbox.GuidRun(""), "orvantis-desktop-session");
  // The constructor polls for this same path, so the two must match.
  options.argv.push_back(sandbox.dir() / "session-ready");
  options.in = {Stream::kFile, "", "/dev/null"};
  options.out = {Stream::kFile, "", "/dev/null"};
  options.err = {Stream::kFile, "", "/dev/null"};
  options.timeout_seconds = 600;
  return options;
}

}  // namespace

DesktopSession::DesktopSession(const Sandbox& sandbox) : child_(SessionRun(sandbox)) {
  const std::string ready = sandbox.dir() / "session-ready";
  // A hang guard, not a speed target: Wine starts its desktop in seconds.
  for (int i = 0; i < 1200 && access(ready.c_str(), F_OK) != 0; ++i) {
    // 1200 polls of 100 ms bound the wait at about two minutes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (access(ready.c_str(), F_OK) != 0) throw std::runtime_error("no desktop session under Wine");
}

DesktopSession::~DesktopSession() {
  // SIGKILL cannot be caught, so the Wait that follows does not depend on the child's cooperation.
  child_.Signal(SIGKILL);
  child_.Wait();
}

std::string WinePrefix() {
  // The state file holds the prefix path; a final newline would otherwise end up inside every path
  // built from it.
  std::string prefix = ReadFile(ORVANTIS_WINE_STATE);
  if (!prefix.empty() && prefix.back() == '\n') prefix.pop_back();
  return prefix;
}

// Expects an absolute path: "/tmp/a.msi" becomes "Z:\tmp\a.msi".
std::string WinePath(const std::string& path) {
  std::string result = "Z:" + path;
  for (char& c : result) {
    if (c == '/') c = '\\';
  }
  return result;
}

// Expects bare LFs: "a\n" becomes "a\r\n", but an existing "\r\n" would become "\r\r\n".
std::string Crlf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

}  // namespace orvantis::test
