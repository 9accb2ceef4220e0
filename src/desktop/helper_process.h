// SPDX-License-Identifier: MIT
// A desktop helper program, run to hand it a text: the clipboard reaches the
// desktop through such helpers on every POSIX system.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace orvantis {

enum class HelperOutcome {
  kDone,      // exited with status 0
  kFailed,    // not found, could not be started, or ended any other way
  kTimedOut,  // still running at the time limit: killed with its process group
};

// Runs `argv` (argv[0] looked up on the PATH, no shell) with `input` on its
// standard input followed by end of file, its output and errors on the null
// device, in a session of its own, with default signal handling and no other
// descriptor of ours. Waits at most `limit` for it to exit; it is reaped on every
// path. A daemon that it forks may outlive the call: that is how helpers keep
// the text after the program has ended.
//
// The program ignores SIGPIPE, so a helper that exits without reading its input
// shows up as a failed write here, never as a signal.
HelperOutcome RunHelper(const std::vector<std::string>& argv, std::string_view input,
                        std::chrono::milliseconds limit);

}  // namespace orvantis
