// SPDX-License-Identifier: MIT
// What psqlODBC meets in front of the test run's PostgreSQL server beyond the
// server itself, each started by the test that uses it on 127.0.0.1 and
// stopped by it: pgbouncer in transaction pooling, and a hot standby made with
// pg_basebackup -R. As root, both run as the user postgres.
#pragma once

#include <string>

#include "harness.h"

namespace orvantis::test::psqlodbc {

// pgbouncer before the database `database` of the test server, handing
// transactions out over `server_connections` server connections at most.
// The users orvantis and postgres log in with their passwords.
class Pooler {
 public:
  Pooler(const std::string& database, int server_connections);
  ~Pooler();
  Pooler(const Pooler&) = delete;
  Pooler& operator=(const Pooler&) = delete;

  const std::string& port() const { return port_; }
  // What `sql` gives in each of `clients` sessions of the user orvantis that
  // hold a transaction open at once, so that each has a server connection
  // of its own: one line per session.
  std::string QueryInSessionsAtOnce(const std::string& sql, int clients) const;

 private:
  TempDir dir_;
  std::string database_;
  std::string port_;
  int pid_ = -1;
};

// A hot standby of the test server, streaming from it.
class Standby {
 public:
  Standby();
  ~Standby();
  Standby(const Standby&) = delete;
  Standby& operator=(const Standby&) = delete;

  const std::string& port() const { return port_; }
  // Returns once the standby has replayed what the server has committed.
  void CatchUp() const;

 private:
  TempDir dir_;
  std::string port_;
};

}  // namespace orvantis::test::psqlodbc
