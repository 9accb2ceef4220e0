// SPDX-License-Identifier: MIT
#include "x_display.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace orvantis::test {

namespace {

// Reads the display number that Xvfb writes on `fd` once it is ready.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  // One deadline covers the whole number: the time left is worked out again before each byte, so
  // slow output cannot stretch the wait beyond 30 seconds.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (number.empty() || number.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready = {fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char c;
    // End of file lands here too: when the child exits before writing, the read gives 0 and the
    // wait ends at once.
    if (read(fd, &c, 1) != 1) break;
    number.push_back(c);
  }
  // Only the newline proves that the number is whole: "99\n" gives "99", while "9" cut short by
  // the deadline or end of file gives an empty string, the caller's sign of failure.
  if (number.empty() || number.back() != '\n') return "";
  number.pop_back();
  return number;
}

// Polls with WNOHANG because waitpid has no time limit of its own. After false the child is still
// not reaped, and the caller has to end it and wait for it.
bool Reap(pid_t pid, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

// Starts Xvfb in a forked child and returns only when the server has reported its display number
// through a pipe, so a constructed object has a display that can be used.
XServer::XServer(const std::string& screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // A session of its own keeps the terminal's signals, such as Ctrl-C, from reaching the server
    // directly.
    setsid();
    dup2(fds[1], 3);  // dup2 clears close-on-exec
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    // -noreset: a server that resets when its last client leaves drops the
    // connections that arrive meanwhile (a reader that has just finished
    // would make the next program fail to open the display).
    const char* const args[] = {"Xvfb",     "-displayfd", "3", "-nolisten",    "tcp",
                                "-noreset", "-screen",    "0", screen.c_str(), nullptr};
    char* const* argv = const_cast<char* const*>(args);
    char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    execve("/usr/bin/Xvfb", argv, envp);
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers that the
    // child copied from the test process.
    _exit(127);
  }
  // The parent's copy of the write end must go before the read; while it is open, a child that
  // dies would never show as end of file.
  close(fds[1]);
  std::string number = ReadDisplayNumber(fds[0]);
  close(fds[0]);
  // The destructor does not run for a constructor that throws, so the child is killed and reaped
  // here.
  if (number.empty()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
  }
  display_ = std::string(":").append(number);
}

XServer::~XServer() {
  // A stopped process does not act on SIGTERM until it is continued, so without this a frozen
  // server would sit out the full 10 seconds and then be killed.
  if (frozen_) kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  if (!Reap(pid_, std::chrono::seconds(10))) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void XServer::Freeze() {
  kill(pid_, SIGSTOP);
  // Remembered for the destructor, which has to continue a server that was never thawed.
  frozen_ = true;
}

void XServer::Thaw() {
  kill(pid_, SIGCONT);
  frozen_ = false;
}

std::string AbsentDisplay() {
  // Far above the numbers that -displayfd hands out, and free.
  for (int number = 4000;; ++number) {
    const std::string digits = std::to_string(number);
    const std::string lock = std::string("/tmp/.X").append(digits).append("-lock");
    const std::string socket = std::string("/tmp/.X11-unix/X").append(digits);
    // A number counts as free only when neither its lock file nor its socket exists; otherwise the
    // next one is tried.
    if (access(lock.c_str(), F_OK) != 0 && access(socket.c_str(), F_OK) != 0) {
      return std::string(":").append(digits);
    }
  }
}

RunResult ReadClipboard(const std::string& display, const std::string& target) {
  RunOptions options;
  options.argv = {"/usr/bin/xclip", "-selection", "clipboard", "-o"};
  if (!target.empty()) options.argv.insert(options.argv.end(), {"-t", target});
  options.env = {{"DISPLAY", display}};
  options.timeout_seconds = 20;
  return RunProgram(options);
}

namespace {

// With -quiet xclip stays in the foreground, so the child is the clipboard's owner itself. Its
// messages go to `file` + ".log", which the ClipboardOwner constructor quotes when it fails.
RunOptions OwnerRun(const std::string& display, const std::string& file, const std::string& type) {
  RunOptions options;
  options.argv = {"/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-t", type, "-i", file};
  options.env = {{"DISPLAY", display}};
  options.out = {Stream::kFile, "", "/dev/null"};
  options.err = {Stream::kFile, "", file + ".log"};
  options.timeout_seconds = 10;
  return options;
}

}  // namespace

// Starting xclip does not mean that it already owns the selection, so the constructor asks for
// TARGETS until `type` is listed. A test can then rely on the content being on offer.
ClipboardOwner::ClipboardOwner(const std::string& display, const std::string& file,
                               const std::string& type)
    : child_(OwnerRun(display, file, type)) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    RunResult targets = ReadClipboard(display, "TARGETS");
    if (targets.out.find(type) != std::string::npos) break;
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("xclip did not take the clipboard: " + ReadFile(file + ".log") +
                               "; TARGETS gave " + targets.out + targets.err);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Waits for the child rather than taking a quick look: an owner that still holds the clipboard
// gives false only when its run's 10-second limit is reached.
bool ClipboardOwner::Ended() { return !child_.Wait().timed_out; }

std::vector<pid_t> ProcessesOnDisplay(const std::string& display) {
  return ProcessesWithEnvironment("DISPLAY=" + display);
}

// Matches whole entries of each process's /proc environ, whose entries are separated by zero
// bytes: "DISPLAY=:1" does not match a process that has "DISPLAY=:10". The kernel shows the
// environment given at exec there, so a variable the program sets later may not appear.
std::vector<pid_t> ProcessesWithEnvironment(const std::string& wanted) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = strtol(entry->d_name, &end, 10);
    // Skips what is not a process: "self" converts to 0, and a name with anything behind its
    // digits leaves `end` short of the terminator.
    if (pid <= 0 || *end != '\0') continue;
    std::string environment = ReadFile("/proc/" + std::string(entry->d_name) + "/environ");
    for (std::size_t at = 0; at < environment.size();) {
      std::size_t next = environment.find('\0', at);
      if (next == std::string::npos) next = environment.size();
      if (environment.compare(at, next - at, wanted) == 0) {
        found.push_back(static_cast<pid_t>(pid));
        break;
      }
      at = next + 1;
    }
  }
  closedir(proc);
  return found;
}

// The kernel cuts this name to 15 characters, so a longer program name never compares equal;
// "explorer.exe" with its 12 fits.
std::string ProcessName(pid_t pid) {
  std::string name = ReadFile("/proc/" + std::to_string(pid) + "/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace orvantis::test
