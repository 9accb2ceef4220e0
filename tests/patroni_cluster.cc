// SPDX-License-Identifier: MIT
#include "patroni_cluster.h"

#include <stdexcept>

#include "harness.h"
#include "postgresql_replicas.h"

namespace orvantis::test {

// Gives tests their connections to a running cluster and passes their commands to the fixture's
// script. The state file is read once, here, but the leader changes with a failover, so LeaderPort
// asks the script on every call. The members' declaration order matters: values_ and server_ are
// read through state_, as the parameter has been moved from.
PatroniCluster::PatroniCluster(std::string state)
    : state_(std::move(state)),
      values_(ReadStateFile(state_, "Patroni cluster")),
      server_(ReadServer(state_)) {}

std::string PatroniCluster::HaproxyConnection(const std::string& database) const {
  return Replicas::Connection(database, {server_.port});
}

std::string PatroniCluster::NodesConnection(const std::string& database,
                                            const std::string& first_port) const {
  std::vector<std::string> ports = {first_port};
  for (const char* node : {"node1", "node2", "node3"}) {
    const std::string& port = values_.at(std::string(node) + "_port");
    // With node2's port first, the order is node2, node1, node3.
    if (port != first_port) ports.push_back(port);
  }
  return Replicas::Connection(database, ports, "target_session_attrs=read-write");
}

std::string PatroniCluster::LeaderPort() const {
  std::string leader = Do("leader");  // "NAME PORT\n"
  // For "node2 5433\n" the space is at 5 and the newline at 10: substr(6, 4) gives "5433".
  return leader.substr(leader.find(' ') + 1, leader.find('\n') - leader.find(' ') - 1);
}

std::string PatroniCluster::Do(const std::string& command,
                               const std::vector<std::string>& args) const {
  RunOptions options;
  options.argv = {ORVANTIS_PATRONI_SCRIPT, command, state_};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}};
  options.timeout_seconds = 300;
  RunResult result = RunProgram(options);
  // Throwing keeps a test from going on with a cluster in the wrong state.
  if (result.exit_code != 0) {
    std::string line = command;
    for (const std::string& arg : args) line += " " + arg;
    throw std::runtime_error("patroni-cluster " + line + " failed: " + result.err);
  }
  return result.out;
}

}  // namespace orvantis::test
