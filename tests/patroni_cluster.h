// SPDX-License-Identifier: MIT
// A Patroni cluster of three PostgreSQL nodes behind HAProxy, which a CTest
// fixture starts and stops (tests/fixtures/patroni-cluster), and what the tests do to
// it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "postgresql_server.h"

namespace orvantis::test {

class PatroniCluster {
 public:
  explicit PatroniCluster(std::string state);

  // The superuser's way in through HAProxy: Session, SuperuserQuery and
  // TestDatabase on it reach the leader.
  const PostgresqlServer& server() const { return server_; }
  // The role that the fixture made for the program's runs, and its password.
  const std::string& user() const { return values_.at("user"); }
  const std::string& user_password() const { return values_.at("user_password"); }

  // libpq connections to `database`: through HAProxy; and to the three nodes
  // in turn, `first_port` first, for a read-write session.
  std::string HaproxyConnection(const std::string& database) const;
  std::string NodesConnection(const std::string& database, const std::string& first_port) const;

  // The port of the leader's PostgreSQL.
  std::string LeaderPort() const;
  // The fixture script's command `command` with `args` (kill-leader crash,
  // await-leader, restore, table DATABASE keyed...); its output.
  std::string Do(const std::string& command, const std::vector<std::string>& args = {}) const;

 private:
  std::string state_;
  std::map<std::string, std::string> values_;
  PostgresqlServer server_;
};

}  // namespace orvantis::test
