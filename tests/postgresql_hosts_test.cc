// SPDX-License-Identifier: MIT
// A connection that lists several servers, the first of which never answers.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "past_deadline.h"
#include "postgresql_server.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

// A port of 127.0.0.1 where connections are taken (the kernel completes them)
// but nothing ever answers: a server that hangs, or a host behind a firewall
// that swallows the traffic.
class SilentServer {
 public:
  SilentServer() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("no silent server");
    }
    port_ = std::to_string(ntohs(address.sin_port));
  }
  ~SilentServer() { close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  const std::string& port() const { return port_; }

 private:
  int fd_;
  std::string port_;
};

// Without a connect_timeout of its own, the run waits for the silent server
// for ever; with the program's 10 s it goes on to the next server.
TEST(PostgresqlHostsTest, ASilentFirstServerGivesWayToTheNext) {
  TestDatabase db;
  db.Execute("CREATE TABLE scid (Data bytea)");
  db.Execute("INSERT INTO scid VALUES ('\\x000102030405060708090a0b0c0d0e0f')");
  db.Execute(std::string("GRANT SELECT ON scid TO ") + kUser);
  SilentServer silent;
  Sandbox sandbox;
  UseServer(sandbox,
            "host=127.0.0.1,127.0.0.1 port=" + silent.port() + "," + Server().port +
                " dbname=" + db.name(),
            kUser, kUserPassword);
  RunResult run = sandbox.RunGuid("n\nn\n\n");
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, NoNoDialogue(kCountingText));
}

// A server that never answers holds the run no longer than its deadline,
// which here comes before the connection's own time-out: alone, or first in a
// list whose next server the run then never reaches. The failure names the
// host and port that stayed silent.
TEST(PostgresqlHostsTest, ASilentServerEndsTheRunAtItsDeadline) {
  TestDatabase db;
  db.Execute("CREATE TABLE scid (Data bytea)");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  SilentServer silent;
  struct Case {
    const char* name;
    std::string connection;
  };
  const Case cases[] = {
      {"alone", "host=127.0.0.1 port=" + silent.port() + " dbname=" + db.name()},
      {"first of two", "host=127.0.0.1,127.0.0.1 port=" + silent.port() + "," + Server().port +
                           " dbname=" + db.name() + " connect_timeout=20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    UseServer(sandbox, c.connection, kUser, kUserPassword, "deadline = 3\n");
    const auto start = std::chrono::steady_clock::now();
    RunResult run = sandbox.RunGuid("n\nn\n\n");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.out,
              FailureDialogue("Cannot connect to the database server within 3 seconds: no answer "
                              "from host 127.0.0.1, port " +
                              silent.port()));
    EXPECT_EQ(run.err, "");
    EXPECT_LE(seconds, 3 + kPastDeadline) << "the run outlived its deadline";
  }
}

}  // namespace
}  // namespace orvantis::test
