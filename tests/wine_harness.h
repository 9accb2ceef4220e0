// SPDX-License-Identifier: MIT
// Runs of the Windows programs under Wine, from the harness's sandbox: the same
// environment built from scratch, plus the test run's Wine prefix.
#pragma once

#include <string>
#include <vector>

#include "sandbox.h"

namespace orvantis::test {

// The folder of the Windows build's programs.
std::string WindowsBinDir();

// True when the Windows build is there to be tested.
bool WindowsBuildPresent();
// Why the Windows programs cannot be tested here: "" when they can.
std::string WithoutWindowsBuild();

// `options` (a run of the Linux build) turned into a run of `program`.exe
// under Wine, with the same arguments, streams and environment.
RunOptions UnderWine(RunOptions options, const std::string& program);
// `options` with `command` (a program of the Wine prefix such as "reg", or a
// Linux path to a Windows program, and its arguments) in place of its argv.
RunOptions WineCommand(RunOptions options, const std::vector<std::string>& command);
// `options` (a run of the Linux orvantis-guid) as a run of orvantis-guid.exe.
RunOptions WindowsGuidRun(RunOptions options);

// A program with a window running in the Wine prefix, as a desktop session
// would have: without one, Wine drops the clipboard's data when the last
// program with a window ends, and each run would start the desktop process
// itself (which then holds the run's output pipes open). Ready when made.
class DesktopSession {
 public:
  explicit DesktopSession(const Sandbox& sandbox);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

 private:
  Child child_;
};

// The test run's Wine prefix (made by the first program run if need be).
std::string WinePrefix();

// The Windows form of the Linux path `path` ("Z:\..."), as Wine gives it.
std::string WinePath(const std::string& path);

// `text` with every LF made CR LF, as the Windows programs write lines.
std::string Crlf(const std::string& text);

}  // namespace orvantis::test
