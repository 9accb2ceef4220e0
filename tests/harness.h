// SPDX-License-Identifier: MIT
// Runs the real programs as a user would: a fresh environment, an explicit
// standard input, no controlling terminal, every stream captured.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvantis::test {

// Where a child's standard stream comes from or goes to.
struct Stream {
  enum Kind {
    kPipe,         // input: `text` then end of file; output: captured
    kFile,         // `path`, opened for reading (input) or writing (output)
    kClosed,       // not open at all
    kPipeNoReader  // output only: a pipe whose reading end is already closed
  };
  Kind kind = kPipe;
  std::string text;
  std::string path;
};

struct RunOptions {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::map<std::string, std::string> env;
  std::string cwd;
  Stream in, out, err;
  int timeout_seconds = 60;
  // A terminal descriptor (e.g. PseudoTerminal::slave()) that becomes the run's
  // controlling terminal; -1: none.
  int controlling_terminal = -1;
  // Runs in the child just before exec (e.g. to drop privileges).
  std::function<void()> before_exec;
};

struct RunResult {
  std::string out;
  std::string err;
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  bool timed_out = false;
  long max_rss_kb = 0;  // the child's peak memory
};

RunResult RunProgram(const RunOptions& options);

// Starts `options` without waiting; Wait() collects it. For many runs at once.
class Child {
 public:
  explicit Child(const RunOptions& options);
  Child(Child&&) noexcept;
  ~Child();
  RunResult Wait();
  int pid() const;
  // Sends `signal_number` to the child, if it has not been waited for.
  void Signal(int signal_number);

 private:
  struct State;
  State* state_;
};

// The folder of the built programs.
std::string BinDir();
// Where the built modules are.
std::string ModuleDir();

// The items of one of the build's lists, which CMake hands the tests joined by
// commas ("a,b,c"); none in "".
std::vector<std::string> BuildList(const std::string& joined);

// A temporary directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// True when running with the capability to ignore file modes (root in CI).
bool IgnoresFileModes();
// For before_exec: drop the capabilities that ignore file modes, so that a
// read-only file is read-only even for root.
void DropFileModeOverride();

}  // namespace orvantis::test
