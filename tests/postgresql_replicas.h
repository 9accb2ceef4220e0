// SPDX-License-Identifier: MIT
// A primary server and its synchronous hot standby, which a CTest fixture
// starts and stops (tests/fixtures/postgresql-replicas), and what the tests do to them.
#pragma once

#include <string>
#include <vector>

#include "postgresql_server.h"

namespace orvantis::test {

// The pair that the fixture state file `state` describes.
class Replicas {
 public:
  explicit Replicas(std::string state);

  const PostgresqlServer& server() const { return server_; }
  const std::string& primary_port() const { return server_.port; }
  const std::string& standby_port() const { return server_.standby_port; }

  // A libpq connection to `database` that tries the servers at `ports` in
  // order, with `extra` keywords.
  static std::string Connection(const std::string& database, const std::vector<std::string>& ports,
                                const std::string& extra = "");
  // Waits until the standby has replayed everything that the primary wrote.
  void AwaitReplay() const;
  // The fixture script's commands: stop-standby, start-standby,
  // crash-primary, promote.
  void Do(const std::string& command) const;
  // The process id of the primary's walsender (the standby's stream).
  int WalSender() const;

 private:
  std::string state_;
  PostgresqlServer server_;
};

}  // namespace orvantis::test
