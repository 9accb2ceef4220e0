// SPDX-License-Identifier: MIT
// Runs that start before their server: a boot script or a fleet that meets a
// server not up yet (nothing on its port, no socket yet, a socket whose queue
// is full) waits for it within the deadline, and a server that never comes
// ends the run at its deadline with a failure that waiting might cure.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "postgresql_server.h"
#include "pseudo_terminal.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

constexpr const char* kCounting = "'\\x000102030405060708090a0b0c0d0e0f'";

// A server of the test's own (tests/fixtures/postgresql-server), which the
// test stops and starts again; gone at the end of the test.
class OwnServer {
 public:
  OwnServer() {
    Script("start");
    server_ = ReadServer(state_);
  }
  ~OwnServer() {
    try {
      Script("stop");
    } catch (const std::exception&) {
      // Its folder is under /tmp/orvantis-pg-*; the next start of the
      // fixture on this state would stop it.
    }
  }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  const PostgresqlServer& server() const { return server_; }
  void Stop() const { Control({"stop", "-m", "fast"}); }
  // Starts the stopped server again with the options it was started with.
  void Start() const { Control({"restart", "-l", server_.data_dir + "/../server.log"}); }

 private:
  void Script(const std::string& command) const {
    RunOptions options;
    options.argv = {ORVANTIS_PG_SERVER_SCRIPT, command, state_};
    options.env = {{"PATH", "/usr/bin:/bin"}};
    options.timeout_seconds = 120;
    RunResult run = RunProgram(options);
    if (run.exit_code != 0)
      throw std::runtime_error("postgresql-server " + command + ": " + run.err);
  }
  void Control(std::vector<std::string> args) const {
    RunOptions options;
    if (geteuid() == 0) {
      options.argv = {"/usr/bin/setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups"};
    }
    options.argv.push_back(server_.bindir + "/pg_ctl");
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.argv.insert(options.argv.end(), {"-D", server_.data_dir, "-w", "-t", "60"});
    options.env = {{"PATH", "/usr/bin:/bin"}};
    options.cwd = "/";
    options.timeout_seconds = 90;
    RunResult run = RunProgram(options);
    if (run.exit_code != 0) throw std::runtime_error("pg_ctl " + args[0] + ": " + run.err);
  }

  TempDir dir_;
  std::string state_ = dir_ / "server.state";
  PostgresqlServer server_;
};

// A socket at `path` that takes one connection into its queue and never
// accepts it: every later connection finds the queue full (EAGAIN), as a
// server's socket does that a fleet floods.
class FullSocket {
 public:
  explicit FullSocket(const std::string& path) : path_(path) {
    sockaddr_un address = Address();
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        listen(listener_, 0) != 0) {
      throw std::runtime_error("no socket at " + path);
    }
    for (;;) {
      int queued = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (queued < 0) throw std::runtime_error("no client socket");
      bool taken = connect(queued, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      int error = errno;
      queued_.push_back(queued);
      if (!taken && error == EAGAIN) break;
      if (!taken) throw std::runtime_error(std::string("connect: ") + std::strerror(error));
    }
  }
  // Gone, with its file: the way is free for the real server.
  ~FullSocket() {
    for (int fd : queued_) close(fd);
    close(listener_);
    unlink(path_.c_str());
  }
  FullSocket(const FullSocket&) = delete;
  FullSocket& operator=(const FullSocket&) = delete;

 private:
  sockaddr_un Address() const {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) throw std::runtime_error("path too long");
    std::memcpy(address.sun_path, path_.c_str(), path_.size());
    return address;
  }
  std::string path_;
  int listener_ = -1;
  std::vector<int> queued_;
};

enum class Way { kTcp, kSocket, kFirstOfTwo, kSecondOfTwo };

// The connection to `db` on `server` the way `way` says; `never` is a port of
// 127.0.0.1 where no server ever comes.
std::string ConnectionFor(Way way, const TestDatabase& db, const PostgresqlServer& server,
                          const std::string& never) {
  switch (way) {
    case Way::kTcp:
      return db.TcpConnection();
    case Way::kSocket:
      return db.SocketConnection();
    case Way::kFirstOfTwo:
      return "host=127.0.0.1,127.0.0.1 port=" + server.port + "," + never + " dbname=" + db.name();
    case Way::kSecondOfTwo:
      return "host=127.0.0.1,127.0.0.1 port=" + never + "," + server.port + " dbname=" + db.name();
  }
  return "";
}

struct LateCase {
  const char* name;
  Way way;
  bool full_queue_first;  // the server's socket is there at first, full
  int runs;               // started at once
  const char* locale;     // of the runs; nullptr: none set
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class PostgresqlLateServerTest : public testing::TestWithParam<LateCase> {};

// The runs start while the server is down; it comes up 3 s later, and every
// run shows the stored GUID within its deadline of 10 s.
TEST_P(PostgresqlLateServerTest, RunsStartedBeforeTheirServerShowTheGuid) {
  const LateCase& c = GetParam();
  OwnServer own;
  const PostgresqlServer& server = own.server();
  TestDatabase db(server);
  db.Execute("CREATE TABLE scid (\"Data\" bytea)");
  db.Execute(std::string("INSERT INTO scid VALUES (") + kCounting + ")");
  db.Execute(std::string("GRANT SELECT ON scid TO ") + kUser);
  Sandbox sandbox;
  if (c.locale != nullptr) {
    sandbox.SetEnv("LANG", c.locale);
    sandbox.SetEnv("LC_ALL", c.locale);
  }
  UseServer(sandbox, ConnectionFor(c.way, db, server, UnusedPort()), kUser, kUserPassword,
            "deadline = 10\n");
  own.Stop();
  {
    std::unique_ptr<FullSocket> full;
    if (c.full_queue_first) {
      full = std::make_unique<FullSocket>(server.socket_dir + "/.s.PGSQL." + server.port);
    }
    std::vector<Child> runs;
    for (int i = 0; i < c.runs; ++i) {
      RunOptions options = sandbox.GuidRun("");
      options.argv.push_back("--print");
      runs.emplace_back(options);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    full.reset();
    own.Start();
    int shown = 0;
    for (Child& child : runs) {
      RunResult run = child.Wait();
      EXPECT_EQ(run.err, "");
      shown += run.exit_code == 0 && run.out == std::string(kCountingText) + "\n";
    }
    EXPECT_EQ(shown, c.runs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PostgresqlLateServerTest,
    testing::Values(
        LateCase{"over TCP", Way::kTcp, false, 1, nullptr},
        LateCase{"over the socket", Way::kSocket, false, 1, nullptr},
        LateCase{"over the socket, in German", Way::kSocket, false, 1, "de_DE.UTF-8"},
        LateCase{"first of two hosts, the other never comes", Way::kFirstOfTwo, false, 1, nullptr},
        LateCase{"second of two hosts, the other never comes", Way::kSecondOfTwo, false, 1,
                 nullptr},
        LateCase{"a fleet over a socket whose queue is full", Way::kSocket, true, 200, nullptr}),
    [](const testing::TestParamInfo<LateCase>& info) { return std::to_string(info.index); });

struct NeverCase {
  const char* name;
  bool socket;  // else TCP
  int hosts;
};

void PrintTo(const NeverCase& c, std::ostream* os) { *os << c.name; }

constexpr std::string_view kWaiting = "Waiting for the database server: connection to server ";

// Whether `screen` shows `text` in libpq's words of a failed connection, in
// the waiting line or outside it.
bool Shown(const std::string& screen, const std::string& text, bool in_waiting_line) {
  const std::string_view libpq = kWaiting.substr(kWaiting.find("connection"));
  for (std::size_t at = screen.find(text); at != std::string::npos;
       at = screen.find(text, at + 1)) {
    std::size_t line = screen.rfind(libpq, at);
    if (line == std::string::npos) continue;
    const std::size_t prefix = kWaiting.size() - libpq.size();
    bool waiting = line >= prefix && screen.compare(line - prefix, kWaiting.size(), kWaiting) == 0;
    if (waiting == in_waiting_line) return true;
  }
  return false;
}

class PostgresqlServerNeverComesTest : public testing::TestWithParam<NeverCase> {};

// A server that never comes: the run waits until its deadline, saying on its
// terminal what is refused where, and ends there with --print's status for a
// failure that waiting might cure, naming the host and port or the socket.
TEST_P(PostgresqlServerNeverComesTest, TheRunEndsAtItsDeadlineWithStatusFour) {
  const NeverCase& c = GetParam();
  TempDir socket_dir;
  std::string connection, where;
  if (c.socket) {
    connection = "host=" + socket_dir.path() + " port=5432 dbname=orvantis";
    where = "socket \"" + socket_dir.path() + "/.s.PGSQL.5432\" failed: No such file or directory";
  } else {
    const std::string first = UnusedPort(), second = UnusedPort();
    connection = c.hosts == 1
                     ? "host=127.0.0.1 port=" + first + " dbname=orvantis"
                     : "host=127.0.0.1,127.0.0.1 port=" + first + "," + second + " dbname=orvantis";
    where = "\"127.0.0.1\", port " + first + " failed: Connection refused";
  }
  Sandbox sandbox;
  UseServer(sandbox, connection, kUser, kUserPassword, "deadline = 30\n");
  PseudoTerminal tty;
  tty.SetWindowSize(24, 200);
  RunOptions options = sandbox.GuidRun("");
  options.argv.insert(options.argv.end(), {"--print", "--deadline=2.5"});
  options.err = Stream{Stream::kFile, "", ttyname(tty.slave())};
  const auto start = std::chrono::steady_clock::now();
  RunResult run = RunProgram(options);
  const auto waited = std::chrono::steady_clock::now() - start;
  const std::string screen = tty.Output();
  EXPECT_EQ(run.exit_code, 4) << screen;
  EXPECT_EQ(run.out, "");
  EXPECT_GE(waited, std::chrono::seconds(2)) << "did not wait for its deadline";
  // The waiting line and the failure's line both say what was refused where.
  EXPECT_TRUE(Shown(screen, where, true)) << screen;
  EXPECT_TRUE(Shown(screen, where, false)) << screen;
}

INSTANTIATE_TEST_SUITE_P(Ways, PostgresqlServerNeverComesTest,
                         testing::Values(NeverCase{"a port", false, 1},
                                         NeverCase{"two ports", false, 2},
                                         NeverCase{"a socket", true, 1}),
                         [](const testing::TestParamInfo<NeverCase>& info) {
                           return std::to_string(info.index);
                         });

}  // namespace
}  // namespace orvantis::test
