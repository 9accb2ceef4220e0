// SPDX-License-Identifier: MIT
#include "postgresql_replicas.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "harness.h"

namespace orvantis::test {

// Drives a primary and its standby for the tests, both described by one state file. The
// constructor reads that file through state_, which must stay declared before server_ to be
// initialised first. Replay and stream queries ask the primary as the superuser; other commands go
// to a script that gets the same state path.
Replicas::Replicas(std::string state) : state_(std::move(state)), server_(ReadServer(state_)) {}

std::string Replicas::Connection(const std::string& database, const std::vector<std::string>& ports,
                                 const std::string& extra) {
  std::string hosts, port_list;
  for (const std::string& port : ports) {
    if (!hosts.empty()) hosts += ',';
    hosts += "127.0.0.1";
    if (!port_list.empty()) port_list += ',';
    port_list += port;
  }
  return "host=" + hosts + " port=" + port_list + " dbname=" + database +
         (extra.empty() ? "" : " " + extra);
}

void Replicas::AwaitReplay() const {
  std::string lsn = SuperuserQuery("postgres", "SELECT pg_current_wal_lsn()", server_);
  // Drops the newline that ends a row, as the value goes into a quoted literal below.
  lsn.pop_back();
  Session standby(server_, server_.standby_port, "postgres");
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (standby.Query("SELECT pg_last_wal_replay_lsn() >= '" + lsn + "'") != "t\n") {
    if (std::chrono::steady_clock::now() > give_up) {
      throw std::runtime_error("the standby did not replay up to " + lsn);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void Replicas::Do(const std::string& command) const {
  RunOptions options;
  options.argv = {ORVANTIS_PG_REPLICAS_SCRIPT, command, state_};
  options.timeout_seconds = 120;
  RunResult result = RunProgram(options);
  if (result.exit_code != 0) {
    throw std::runtime_error("postgresql-replicas " + command + " failed: " + result.err);
  }
}

int Replicas::WalSender() const {
  // stoi stops at the row's newline, and throws when no standby is streaming.
  return std::stoi(SuperuserQuery("postgres", "SELECT pid FROM pg_stat_replication", server_));
}

}  // namespace orvantis::test
