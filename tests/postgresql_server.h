// SPDX-License-Identifier: MIT
// The test run's PostgreSQL server, which a CTest fixture starts and stops
// (tests/fixtures/postgresql-server), and a database of its own for each test.
#pragma once

#include <libpq-fe.h>

#include <map>
#include <string>

#include "sandbox.h"

namespace orvantis::test {

// The roles that the fixture made, and their one password.
inline constexpr const char* kUser = "orvantis";
inline constexpr const char* kReadOnlyUser = "orvantis_ro";
inline constexpr const char* kUserPassword = "orvantis-pw";

struct PostgresqlServer {
  std::string port;
  std::string socket_dir;
  std::string superuser_password;
  std::string bindir;
  std::string data_dir;
  // A hot standby of it, where the fixture made one (tests/fixtures/postgresql-replicas).
  std::string standby_port;
  std::string standby_data_dir;
};

// The key=value lines of the fixture state file `path`; a failure naming
// `what` when the fixture left none.
std::map<std::string, std::string> ReadStateFile(const std::string& path, const std::string& what);

// The server that the fixture state file `path` describes; a failure when
// there is none.
PostgresqlServer ReadServer(const std::string& path);
// The test run's server.
const PostgresqlServer& Server();

// A fresh database, dropped at the end of the test. Statements run as the
// superuser.
class TestDatabase {
 public:
  explicit TestDatabase(const PostgresqlServer& server = Server());
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& name() const { return name_; }
  void Execute(const std::string& sql) const;
  // The rows of `sql`, one line each, columns separated by '|', NULL as "NULL".
  std::string Query(const std::string& sql) const;

  // libpq connection strings for the program: over TCP, and over the socket.
  std::string TcpConnection() const;
  std::string SocketConnection() const;

 private:
  const PostgresqlServer& server_;
  std::string name_;
};

// A session of the superuser that stays open, for a transaction that another
// program meets halfway.
class Session {
 public:
  explicit Session(const std::string& database) : Session(Server(), Server().port, database) {}
  // A session on the server at `port` (the server's or its standby's).
  Session(const PostgresqlServer& server, const std::string& port, const std::string& database);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  std::string Query(const std::string& sql);

 private:
  PGconn* connection_;
};

// Runs `sql` in the database `database` as the superuser.
std::string SuperuserQuery(const std::string& database, const std::string& sql,
                           const PostgresqlServer& server = Server());

// An "Orvantis" data source on `connection` as `user`, with `settings` (lines
// such as "deadline = 5\n"), and a ~/.pgpass in the sandbox's home that gives
// `password` for every role (none when empty).
void UseServer(Sandbox& sandbox, const std::string& connection, const std::string& user,
               const std::string& password, const std::string& settings = "");

// A TCP port on 127.0.0.1 where nothing listens.
std::string UnusedPort();

// The pgbouncer poolers in front of the test run's server, which a CTest
// fixture starts and stops (tests/fixtures/pgbouncer): the transaction pooler hands one
// server connection per database and role from client to client.
struct Poolers {
  std::string transaction_port;
  std::string session_port;
};
// The poolers that the fixture state file `path` describes; a failure when
// there are none.
Poolers ReadPoolers(const std::string& path);

// The first value of `sql` in the database `database` as the program's role,
// over TCP at `port` (a server's or a pooler's).
std::string QueryAsUser(const std::string& port, const std::string& database,
                        const std::string& sql);

}  // namespace orvantis::test
