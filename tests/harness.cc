// SPDX-License-Identifier: MIT
#include "harness.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvantis::test {

namespace {

// Starts programs as child processes with chosen streams, environment and folder, feeds and drains
// their pipes, and gives the tests their files and folders. The Child constructor forks and leaves
// the parent's pipe ends non-blocking in State; Wait() polls them until they close, then reaps the
// process. Reaping sets `pid` to -1, which keeps the destructor and Signal() off a process id that
// the system may have reused. Set-up failures throw through Die in the parent, but end the child
// with status 126 or 127.
[[noreturn]] void Die(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + strerror(errno));
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// A descriptor of -1 means no pipe, or one already closed on our side. `written` is the offset in
// `input` where the next write resumes.
struct Child::State {
  pid_t pid = -1;
  int in_fd = -1, out_fd = -1, err_fd = -1;
  std::string input;
  std::size_t written = 0;
  int timeout_seconds = 60;
};

Child::Child(const RunOptions& options) : state_(new State) {
  State& s = *state_;
  s.timeout_seconds = options.timeout_seconds;
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (options.in.kind == Stream::kPipe && pipe2(in_pipe, O_CLOEXEC) != 0) Die("pipe");
  if ((options.out.kind == Stream::kPipe || options.out.kind == Stream::kPipeNoReader) &&
      pipe2(out_pipe, O_CLOEXEC) != 0) {
    Die("pipe");
  }
  if (options.err.kind == Stream::kPipe && pipe2(err_pipe, O_CLOEXEC) != 0) Die("pipe");
  // Closed before the fork, so that neither process holds a reading end and the child's first
  // write meets a broken pipe.
  if (options.out.kind == Stream::kPipeNoReader) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }

  // `envp` and `argv` point into these strings, which must therefore stay alive and unchanged
  // until execve.
  std::vector<std::string> env_strings;
  for (const auto& [key, value] : options.env) env_strings.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) Die("fork");
  if (pid == 0) {
    setsid();  // no controlling terminal, unless one is given
    // TIOCSCTTY works only for a session leader without a terminal, hence after setsid().
    if (options.controlling_terminal >= 0 &&
        ioctl(options.controlling_terminal, TIOCSCTTY, 0) != 0) {
      _exit(126);
    }
    auto place = [](const Stream& stream, int pipe_end, int target, bool input) {
      int fd = -1;
      switch (stream.kind) {
        case Stream::kPipe:
        case Stream::kPipeNoReader:
          fd = pipe_end;
          break;
        case Stream::kFile:
          // Opened in the child before exec, so a /proc/self/fd path can still name an inherited
          // close-on-exec descriptor.
          fd = open(stream.path.c_str(), input ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC), 0644);
          if (fd < 0) _exit(126);
          break;
        case Stream::kClosed:
          close(target);
          return;
      }
      if (dup2(fd, target) < 0) _exit(126);
    };
    place(options.in, in_pipe[0], 0, true);
    place(options.out, out_pipe[1], 1, false);
    place(options.err, err_pipe[1], 2, false);
    // Ignored signals and the signal mask survive exec; without this reset the program would
    // inherit the test runner's.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Comes after the streams are placed, so their relative paths resolve against the parent's
    // folder, while a relative argv[0] resolves against `cwd`.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.before_exec) options.before_exec();
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  s.pid = pid;
  // The parent must drop the child's ends: while it held a writing end of an output pipe, reading
  // would never reach end of file.
  auto keep = [](int& ours, int theirs) {
    if (theirs >= 0) close(theirs);
    if (ours >= 0) SetNonBlocking(ours);
  };
  s.in_fd = in_pipe[1];
  keep(s.in_fd, in_pipe[0]);
  s.out_fd = out_pipe[0];
  keep(s.out_fd, out_pipe[1]);
  s.err_fd = err_pipe[0];
  keep(s.err_fd, err_pipe[1]);
  s.input = options.in.text;
  // What fits in the pipe goes now: a test that talks to the child on a
  // terminal before Wait() must not leave it waiting for its answers.
  if (s.in_fd >= 0 && !s.input.empty()) {
    // Non-blocking, so this may be partial: with a 64 KiB pipe, 100000 bytes of input leave 34464
    // for Wait() to send.
    ssize_t w = write(s.in_fd, s.input.data(), s.input.size());
    if (w > 0) s.written = static_cast<std::size_t>(w);
  }
  // Empty input also passes here (0 == 0), so the child sees end of file at once.
  if (s.in_fd >= 0 && s.written == s.input.size()) {
    close(s.in_fd);
    s.in_fd = -1;
  }
}

Child::Child(Child&& other) noexcept : state_(other.state_) { other.state_ = nullptr; }

Child::~Child() {
  if (state_ == nullptr) return;
  if (state_->pid > 0) {
    kill(state_->pid, SIGKILL);
    waitpid(state_->pid, nullptr, 0);
  }
  for (int fd : {state_->in_fd, state_->out_fd, state_->err_fd}) {
    if (fd >= 0) close(fd);
  }
  delete state_;
}

void Child::Signal(int signal_number) {
  if (state_ != nullptr && state_->pid > 0) kill(state_->pid, signal_number);
}

// Serves all the pipes in one loop, since a child blocked on a full output pipe might never read
// the rest of its input. One deadline, counted from this call, covers both the streams and the
// exit.
RunResult Child::Wait() {
  State& s = *state_;
  RunResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(s.timeout_seconds);
  char buffer[65536];
  while (s.in_fd >= 0 || s.out_fd >= 0 || s.err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (s.in_fd >= 0) fds[n++] = {s.in_fd, POLLOUT, 0};
    if (s.out_fd >= 0) fds[n++] = {s.out_fd, POLLIN, 0};
    if (s.err_fd >= 0) fds[n++] = {s.err_fd, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // What was captured so far is kept; the reaping loop below then kills the child unless it has
    // already ended.
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    // An interrupted poll leaves every `revents` at 0, so nothing is handled and the time left is
    // computed again.
    if (poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count())) < 0 && errno != EINTR) {
      Die("poll");
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      int fd = fds[i].fd;
      if (fd == s.in_fd) {
        ssize_t w = write(fd, s.input.data() + s.written, s.input.size() - s.written);
        if (w > 0) s.written += static_cast<std::size_t>(w);
        if (w < 0 && errno == EAGAIN) continue;
        if (w < 0 || s.written == s.input.size()) {
          close(s.in_fd);
          s.in_fd = -1;
        }
        continue;
      }
      ssize_t r = read(fd, buffer, sizeof buffer);
      if (r < 0 && errno == EAGAIN) continue;
      // End of file comes only when every holder of the writing end has closed it, including
      // processes that the child started.
      if (r <= 0) {
        close(fd);
        (fd == s.out_fd ? s.out_fd : s.err_fd) = -1;
        continue;
      }
      (fd == s.out_fd ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
    }
  }
  int status = 0;
  struct rusage usage = {};
  for (;;) {
    // Polled every 2 ms because a child can close its streams and run on; a blocking wait would
    // ignore the deadline.
    pid_t done = wait4(s.pid, &status, WNOHANG, &usage);
    if (done == s.pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      kill(s.pid, SIGKILL);
      wait4(s.pid, &status, 0, &usage);
      break;
    }
    usleep(2000);
  }
  s.pid = -1;
  result.max_rss_kb = usage.ru_maxrss;
  // Only one of these applies: a child ended by SIGKILL keeps exit_code -1 and gets signal 9.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

int Child::pid() const { return state_->pid; }

RunResult RunProgram(const RunOptions& options) { return Child(options).Wait(); }

std::string BinDir() { return ORVANTIS_BIN_DIR; }

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/orvantis-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) Die("mkdtemp");
  path_ = pattern;
  // mkdtemp creates the folder with mode 0700.
  chmod(path_.c_str(), 0755);  // reachable by a run that dropped its privileges
}

std::string ModuleDir() { return BinDir() + "/../lib/orvantis-guid"; }

TempDir::~TempDir() {
  std::error_code ignored;
  // Restore write bits that a test took away, so that everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Runs before the iterator descends into the folder. Symbolic links are skipped because chmod
    // would change their target.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> BuildList(const std::string& joined) {
  std::vector<std::string> items;
  for (std::size_t start = 0; start < joined.size();) {
    // "a,b" gives "a" (start 0, end 1), then "b" (start 2, end 3). "a,,b" has an empty item in the
    // middle, but a trailing comma adds none.
    std::size_t end = std::min(joined.find(',', start), joined.size());
    items.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// A file that cannot be opened reads as "".
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool IgnoresFileModes() { return geteuid() == 0; }

void DropFileModeOverride() {
  // Leave the capabilities that bypass file modes out of everything exec gives.
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    // For root, exec grants capabilities anew within the bounding set, so clearing only the
    // current sets would not last.
    prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
  }
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) == 0) {
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      // Version 3 spreads each set over two 32-bit words: CAP_FOWNER, number 3, is bit 3 of word
      // 0.
      data[cap / 32].effective &= ~(1u << (cap % 32));
      data[cap / 32].permitted &= ~(1u << (cap % 32));
      data[cap / 32].inheritable &= ~(1u << (cap % 32));
    }
    syscall(SYS_capset, &header, data);
  }
}

}  // namespace orvantis::test
