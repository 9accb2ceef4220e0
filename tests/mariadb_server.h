// SPDX-License-Identifier: MIT
// The test run's MariaDB server, which a CTest fixture starts and stops
// (tests/fixtures/mariadb-server), and a database of its own for each test.
#pragma once

#include <string>

#include "odbc_session.h"

namespace orvantis::test {

struct MariadbServer {
  std::string port;
  std::string socket;
  std::string root_password;
};

// The running server, as the fixture describes it; a failure when there is none.
const MariadbServer& Mariadb();

// A fresh database, dropped at the end of the test. Statements run as root.
class MariadbDatabase {
 public:
  MariadbDatabase();
  ~MariadbDatabase();
  MariadbDatabase(const MariadbDatabase&) = delete;
  MariadbDatabase& operator=(const MariadbDatabase&) = delete;

  const std::string& name() const { return name_; }
  void Execute(const std::string& sql) const;
  std::string Query(const std::string& sql) const;
  // The program's settings for this database over TCP, without a user or a
  // password (connection-string keys, also good in odbc.ini).
  std::string Settings() const;
  // A connection string of root to this database, for a session that stays open.
  std::string RootConnection() const;

 private:
  std::string name_;
};

}  // namespace orvantis::test
