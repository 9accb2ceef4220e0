// SPDX-License-Identifier: MIT
#include "wayland_display.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "harness.h"

namespace orvantis::test {

namespace {

// Runs a sway process for as long as a WaylandCompositor object lives. The constructor prepares
// the folder and configuration, forks, and polls with FindSocket and Accepts until a client can
// connect; the child goes into StartSway and never comes back. The constructor and destructor
// share pid_, where a value of zero or below means there is no process to end.
constexpr uid_t kNobody = 65534;

// The compositor's socket: the one "wayland-N" in its private runtime folder.
std::string FindSocket(const std::string& runtime_dir) {
  std::string found;
  if (DIR* dir = opendir(runtime_dir.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      // The dot test passes over the lock file beside the socket: "wayland-1" matches,
      // "wayland-1.lock" does not.
      if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) found = name;
    }
    closedir(dir);
  }
  return found;
}

// True once the compositor accepts connections on `path`.
bool Accepts(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // A path as long as the array is refused too, leaving room for the final zero that the cleared
  // structure supplies.
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return accepted;
}

[[noreturn]] void StartSway(const std::string& runtime_dir, const std::string& config) {
  setsid();
  int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, 0);
  dup2(null_fd, 1);
  dup2(null_fd, 2);
  // Groups go first: after setuid the process no longer has the right to change them.
  if (geteuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
    _exit(126);
  }
  const std::string runtime = "XDG_RUNTIME_DIR=" + runtime_dir;
  const std::string home = "HOME=" + runtime_dir;
  char* const argv[] = {const_cast<char*>("sway"), const_cast<char*>("-c"),
                        const_cast<char*>(config.c_str()), nullptr};
  char* const envp[] = {const_cast<char*>(runtime.c_str()),
                        const_cast<char*>(home.c_str()),
                        const_cast<char*>("PATH=/usr/bin:/bin"),
                        const_cast<char*>("WLR_BACKENDS=headless"),
                        const_cast<char*>("WLR_LIBINPUT_NO_DEVICES=1"),
                        const_cast<char*>("WLR_RENDERER=pixman"),
                        nullptr};
  execve("/usr/bin/sway", argv, envp);
  // Reached only when execve fails. _exit skips the exit handlers and stream buffers that fork
  // copied from the test process.
  _exit(127);
}

}  // namespace

WaylandCompositor::WaylandCompositor(const std::string& runtime_dir) : runtime_dir_(runtime_dir) {
  mkdir(runtime_dir_.c_str(), 0700);
  const std::string config = runtime_dir_ + "/sway.conf";
  WriteFile(config, "xwayland disable\n");
  // Ownership is handed over before the fork, while this process still has root's rights.
  if (geteuid() == 0 && (chown(runtime_dir_.c_str(), kNobody, kNobody) != 0 ||
                         chown(config.c_str(), kNobody, kNobody) != 0)) {
    throw std::runtime_error("chown " + runtime_dir_);
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) StartSway(runtime_dir_, config);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    display_ = FindSocket(runtime_dir_);
    if (!display_.empty() && Accepts(runtime_dir_ + "/" + display_)) break;
    // waitpid also notices a child that has already ended, so a missing sway (exit code 127) fails
    // at once, not after 30 seconds.
    if (std::chrono::steady_clock::now() > deadline || waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // A constructor that throws gets no destructor call, so a child still running at the
      // deadline is ended and reaped here.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      throw std::runtime_error("sway did not start (is the sway package installed?)");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

WaylandCompositor::~WaylandCompositor() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each pass polls without blocking, and the pass that sees the exit also reaps the child.
  while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace orvantis::test
