// SPDX-License-Identifier: MIT
// The parent of a test cluster's servers (tests/fixtures/patroni-cluster): starts each
// service of a list as its child, reaps every process that ends below it, and
// on SIGTERM stops them all and exits.
//
//   orvantis-cluster-supervisor [--user NAME] SERVICES PIDS
//
// SERVICES has one service a line: "GROUP NAME LOG PROGRAM ARGUMENT...",
// separated by single spaces. Groups start in rising order and stop in falling
// order, all services of a group at once (the cluster's nodes stop before the
// store that they keep their leader lock in). PIDS is rewritten with a line
// "NAME PID" for each running service whenever one starts or ends. SIGUSR1
// starts the services that are not running (a node whose Patroni a test
// killed). With --user, the services run as that user.
//
// Why a program of its own: it makes itself a child subreaper. Patroni starts
// its postmaster through a helper process that exits at once, so that the
// postmaster outlives a killed Patroni; its parent is then the nearest
// subreaper. Where that is a process 1 that does not reap (as in some
// containers), a postmaster that ends stays a zombie, which Patroni takes for
// a running server. Here the supervisor reaps it.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Service {
  int group = 0;
  std::string name;
  std::string log;
  std::vector<std::string> argv;
  pid_t pid = 0;  // 0: not running
};

// The user that the services run as.
struct User {
  std::string name;
  uid_t uid;
  gid_t gid;
};

// A line of the log, after the time of day (to set beside the servers' logs).
void Say(const std::string& text) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::fprintf(stderr, "%s.%03ld supervisor: %s\n", stamp, now.tv_nsec / 1000000, text.c_str());
}

std::vector<Service> ReadServices(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Service> services;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::istringstream words(line);
    Service service;
    words >> service.group >> service.name >> service.log;
    for (std::string word; words >> word;) service.argv.push_back(word);
    if (!words.eof() || service.argv.empty()) throw std::runtime_error("bad service: " + line);
    services.push_back(std::move(service));
  }
  return services;
}

std::optional<User> LookUpUser(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const passwd* entry = getpwnam(name.c_str());
  if (entry == nullptr) throw std::runtime_error("no user " + name);
  return User{name, entry->pw_uid, entry->pw_gid};
}

// In the child, until exec: only calls that are safe after fork.
[[noreturn]] void Exec(const Service& service, const std::optional<User>& user, pid_t parent) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (user && (initgroups(user->name.c_str(), user->gid) != 0 || setgid(user->gid) != 0 ||
               setuid(user->uid) != 0)) {
    _exit(126);
  }
  // Set after the change of user, which would clear it: a service outlives a
  // supervisor that was killed by no more than its own clean stop.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(126);
  int log = open(service.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (log < 0 || null < 0 || dup2(null, 0) < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(126);
  std::vector<char*> argv;
  for (const std::string& word : service.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

class Supervisor {
 public:
  Supervisor(std::vector<Service> services, std::string pids, std::optional<User> user)
      : services_(std::move(services)), pids_(std::move(pids)), user_(std::move(user)) {}

  int Run();

 private:
  void StartMissing();
  void Start(Service& service);
  void Reap();
  bool Running(int group) const;
  void StopGroup(int group);
  void StopOrphans();
  // Waits up to `limit` for a signal; true for SIGTERM or SIGINT.
  bool AwaitSignal(std::chrono::milliseconds limit);
  void WritePids() const;

  std::vector<Service> services_;
  std::string pids_;
  std::optional<User> user_;
  sigset_t handled_;
};

int Supervisor::Run() {
  sigemptyset(&handled_);
  for (int number : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&handled_, number);
  sigprocmask(SIG_BLOCK, &handled_, nullptr);
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    Say(std::string("cannot become a subreaper: ") + strerror(errno));
    return 1;
  }
  StartMissing();
  while (!AwaitSignal(std::chrono::hours(1))) {
  }
  std::set<int> groups;
  for (const Service& service : services_) groups.insert(service.group);
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) StopGroup(*group);
  StopOrphans();
  unlink(pids_.c_str());
  Say("stopped");
  return 0;
}

void Supervisor::StartMissing() {
  std::set<int> groups;
  for (const Service& service : services_) groups.insert(service.group);
  for (int group : groups) {
    for (Service& service : services_) {
      if (service.group == group && service.pid == 0) Start(service);
    }
  }
  WritePids();
}

void Supervisor::Start(Service& service) {
  pid_t self = getpid();
  pid_t pid = fork();
  if (pid == 0) Exec(service, user_, self);
  if (pid < 0) {
    Say("cannot start " + service.name + ": " + strerror(errno));
    return;
  }
  service.pid = pid;
  Say("started " + service.name + " as " + std::to_string(pid));
}

// Every child that ended, the services' and the orphans' alike.
void Supervisor::Reap() {
  bool changed = false;
  for (;;) {
    int status = 0;
    pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) break;
    for (Service& service : services_) {
      if (service.pid != pid) continue;
      service.pid = 0;
      changed = true;
      Say(service.name + " ended: " +
          (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                               : "status " + std::to_string(WEXITSTATUS(status))));
    }
  }
  if (changed) WritePids();
}

bool Supervisor::AwaitSignal(std::chrono::milliseconds limit) {
  timespec wait = {static_cast<time_t>(limit.count() / 1000),
                   static_cast<long>(limit.count() % 1000) * 1000000};
  siginfo_t info;
  int number = sigtimedwait(&handled_, &info, &wait);
  Reap();
  if (number == SIGUSR1) StartMissing();
  return number == SIGTERM || number == SIGINT;
}

bool Supervisor::Running(int group) const {
  for (const Service& service : services_) {
    if (service.group == group && service.pid != 0) return true;
  }
  return false;
}

// SIGTERM to the group's services, SIGKILL to those still running a minute
// later (Patroni stops its PostgreSQL first, which a busy server may take a
// while to do).
void Supervisor::StopGroup(int group) {
  for (const Service& service : services_) {
    if (service.group == group && service.pid != 0) kill(service.pid, SIGTERM);
  }
  const auto give_up = Clock::now() + std::chrono::seconds(60);
  while (Running(group) && Clock::now() < give_up) AwaitSignal(std::chrono::milliseconds(200));
  for (const Service& service : services_) {
    if (service.group == group && service.pid != 0) {
      Say("killing " + service.name);
      kill(service.pid, SIGKILL);
    }
  }
  while (Running(group)) AwaitSignal(std::chrono::milliseconds(200));
}

// The process ids of this process's children, from /proc.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  const std::string self = std::to_string(getpid());
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
    std::string::size_type end = line.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream rest(line.substr(end + 1));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == self) children.push_back(pid);
  }
  closedir(proc);
  return children;
}

// What the services left behind: a postmaster whose Patroni was killed, or
// the processes of a postmaster that was killed. SIGTERM first, SIGKILL to
// whatever is left 10 s later, until no child is left.
void Supervisor::StopOrphans() {
  const auto kill_at = Clock::now() + std::chrono::seconds(10);
  bool killing = false;
  for (std::vector<pid_t> left = Children(); !left.empty(); left = Children()) {
    if (!killing && Clock::now() >= kill_at) killing = true;
    for (pid_t pid : left) {
      Say((killing ? "killing orphan " : "stopping orphan ") + std::to_string(pid));
      kill(pid, killing ? SIGKILL : SIGTERM);
    }
    AwaitSignal(std::chrono::milliseconds(500));
  }
  Reap();
}

void Supervisor::WritePids() const {
  const std::string temporary = pids_ + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const Service& service : services_) {
      if (service.pid != 0) out << service.name << ' ' << service.pid << '\n';
    }
  }
  std::rename(temporary.c_str(), pids_.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string user;
  if (args.size() >= 2 && args[0] == "--user") {
    user = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 2) {
    std::cerr << "usage: orvantis-cluster-supervisor [--user NAME] SERVICES PIDS\n";
    return 2;
  }
  try {
    setsid();  // out of the starting script's process group, and its signals
    Supervisor supervisor(ReadServices(args[0]), args[1], LookUpUser(user));
    return supervisor.Run();
  } catch (const std::exception& failure) {
    Say(failure.what());
    return 1;
  }
}
