// SPDX-License-Identifier: MIT
// A real Wayland compositor for a test: sway on its headless back end, with no
// screen, input device or GPU.
#pragma once

#include <sys/types.h>

#include <string>

namespace orvantis::test {

class WaylandCompositor {
 public:
  // Runs in `runtime_dir` (made here, private to the compositor). As root it
  // runs as nobody: sway refuses to run as root.
  explicit WaylandCompositor(const std::string& runtime_dir);
  ~WaylandCompositor();
  WaylandCompositor(const WaylandCompositor&) = delete;
  WaylandCompositor& operator=(const WaylandCompositor&) = delete;

  const std::string& runtime_dir() const { return runtime_dir_; }  // XDG_RUNTIME_DIR
  const std::string& display() const { return display_; }          // WAYLAND_DISPLAY

 private:
  pid_t pid_ = -1;
  std::string runtime_dir_;
  std::string display_;
};

}  // namespace orvantis::test
