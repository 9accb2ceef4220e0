// SPDX-License-Identifier: MIT
#include "desktop/helper_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

extern char** environ;

namespace orvantis {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

milliseconds Left(Clock::time_point deadline) {
  return std::max(milliseconds(0),
                  std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

// One descriptor, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }

  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Both ends are closed on exec: the helper gets the reading end only as its
// standard input.
bool MakePipe(Descriptor& read_end, Descriptor& write_end) {
  int fds[2];
#ifdef __linux__
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
#else
  if (pipe(fds) != 0) return false;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#endif
  read_end.Reset(fds[0]);
  write_end.Reset(fds[1]);
  return true;
}

// How the helper is started: what it gets of our descriptors and signals.
class SpawnSetup {
 public:
  SpawnSetup() {
    actions_ready_ = posix_spawn_file_actions_init(&actions_) == 0;
    attributes_ready_ = posix_spawnattr_init(&attributes_) == 0;
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (actions_ready_) posix_spawn_file_actions_destroy(&actions_);
    if (attributes_ready_) posix_spawnattr_destroy(&attributes_);
  }

  // False when the setup could not be recorded.
  bool Prepare(int input_fd) {
    return actions_ready_ && attributes_ready_ && PrepareDescriptors(input_fd) && PrepareSignals();
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  // Output and errors go to the null device, never to a pipe of ours: the
  // server that a helper forks keeps them open, so a pipe would never reach end
  // of file. Nothing beyond 0 to 2 is passed on, so that no file of the program
  // stays open in that server.
  bool PrepareDescriptors(int input_fd) {
    if (posix_spawn_file_actions_adddup2(&actions_, input_fd, 0) != 0 ||
        posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) != 0 ||
        posix_spawn_file_actions_adddup2(&actions_, 1, 2) != 0) {
      return false;
    }
#ifdef __linux__
    return posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
#else
    return true;  // POSIX_SPAWN_CLOEXEC_DEFAULT, among the flags
#endif
  }

  // A session of its own, so that Ctrl-C at the closing prompt or a closed
  // terminal does not take the clipboard's server with the program; and the
  // signal handling that a freshly started program expects, whatever the
  // program set for itself.
  bool PrepareSignals() {
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : {SIGPIPE, SIGXFSZ, SIGINT, SIGHUP, SIGCHLD, SIGQUIT, SIGTERM}) {
      sigaddset(&defaults, signal_number);
    }
    sigset_t none;
    sigemptyset(&none);
    short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef __APPLE__
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
    return posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0 &&
           posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
           posix_spawnattr_setflags(&attributes_, flags) == 0;
  }

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool actions_ready_ = false;
  bool attributes_ready_ = false;
};

// A started helper, reaped on every path: one still running when this goes is
// killed first.
class HelperChild {
 public:
  explicit HelperChild(pid_t pid) : pid_(pid) {}
  HelperChild(const HelperChild&) = delete;
  HelperChild& operator=(const HelperChild&) = delete;
  ~HelperChild() {
    if (pid_ > 0) KillAndReap();
  }

  HelperOutcome AwaitExit(Clock::time_point deadline) {
    milliseconds pause(1);
    for (;;) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? HelperOutcome::kDone
                                                             : HelperOutcome::kFailed;
      }
      if (done < 0 && errno != EINTR) {
        pid_ = -1;
        return HelperOutcome::kFailed;
      }
      milliseconds left = Left(deadline);
      if (left.count() == 0) return KillAndReap();
      std::this_thread::sleep_for(std::min(pause, left));
      pause = std::min(pause * 2, milliseconds(16));
    }
  }

  // The helper leads a session and a process group of its own: the whole group
  // goes, so that a server it has forked does not live on holding a frozen
  // display.
  HelperOutcome KillAndReap() {
    kill(-pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return HelperOutcome::kTimedOut;
  }

 private:
  pid_t pid_;
};

// Writes `input` and then closes the pipe (end of file). False when the time
// ran out first. A helper that stops reading is judged by its exit status.
bool Feed(Descriptor& write_end, std::string_view input, Clock::time_point deadline) {
  fcntl(write_end.get(), F_SETFL, fcntl(write_end.get(), F_GETFL) | O_NONBLOCK);
  while (!input.empty()) {
    ssize_t written = write(write_end.get(), input.data(), input.size());
    if (written > 0) {
      input.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) break;
    milliseconds left = Left(deadline);
    if (left.count() == 0) return false;
    pollfd ready = {write_end.get(), POLLOUT, 0};
    poll(&ready, 1, static_cast<int>(left.count()));
  }
  write_end.Close();
  return true;
}

}  // namespace

HelperOutcome RunHelper(const std::vector<std::string>& argv, std::string_view input,
                        milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  std::vector<std::string> strings = argv;
  std::vector<char*> args;
  for (std::string& arg : strings) args.push_back(arg.data());
  args.push_back(nullptr);

  Descriptor read_end, write_end;
  SpawnSetup setup;
  if (args.size() < 2 || !MakePipe(read_end, write_end) || !setup.Prepare(read_end.get())) {
    return HelperOutcome::kFailed;
  }
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], setup.actions(), setup.attributes(), args.data(), environ) != 0) {
    return HelperOutcome::kFailed;  // not installed, among others
  }
  HelperChild child(pid);
  read_end.Close();
  if (!Feed(write_end, input, deadline)) return child.KillAndReap();
  return child.AwaitExit(deadline);
}

}  // namespace orvantis
