// SPDX-License-Identifier: MIT
// A real X server for a test, and the clipboard on it as other programs see it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "harness.h"

namespace orvantis::test {

// An Xvfb on a display that it picks itself (-displayfd), stopped with the test.
class XServer {
 public:
  // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH: a dialog needs room to be shown.
  explicit XServer(const std::string& screen = "64x64x8");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }  // ":N"

  // Stops and continues the server: a frozen display accepts connections and
  // never answers.
  void Freeze();
  void Thaw();

 private:
  pid_t pid_ = -1;
  bool frozen_ = false;
  std::string display_;
};

// A display name that no server answers on.
std::string AbsentDisplay();

// Runs `xclip -selection clipboard -o` on `display`: a paste of text, or of
// `target` when one is given ("TARGETS" lists the formats on offer).
RunResult ReadClipboard(const std::string& display, const std::string& target = "");

// Holds the clipboard with `content` as `type` until another program takes it
// (xclip in the foreground, so that the test owns its process).
class ClipboardOwner {
 public:
  ClipboardOwner(const std::string& display, const std::string& file, const std::string& type);
  // True when the owner has ended, as it does when another program takes the
  // clipboard from it.
  bool Ended();

 private:
  Child child_;
};

// The names of the running processes whose environment names `display`: the
// servers that helpers leave behind to keep the clipboard.
std::vector<pid_t> ProcessesOnDisplay(const std::string& display);
// The running processes whose environment holds `entry` ("NAME=value").
std::vector<pid_t> ProcessesWithEnvironment(const std::string& entry);
std::string ProcessName(pid_t pid);

}  // namespace orvantis::test
