// SPDX-License-Identifier: MIT
// The test run's MariaDB Galera cluster of three nodes, which a CTest fixture
// starts and stops (tests/fixtures/galera-cluster), and a database of its own for
// each test, reached through MariaDB Connector/ODBC on every node.
#pragma once

#include <string>

#include "odbc_targets.h"
#include "sandbox.h"

namespace orvantis::test {

inline constexpr int kGaleraNodes = 3;

// Stops node `node` (1 to 3) and lets it join the cluster again; both wait
// until it is done.
void StopGaleraNode(int node);
void StartGaleraNode(int node);

// A fresh database on the cluster, dropped at the end of the test, and a
// sandbox whose runs reach it on one node each: the DSN galera_nodeN of the
// sandbox's odbc.ini holds the program's user and password for node N.
class GaleraDatabase {
 public:
  GaleraDatabase();
  ~GaleraDatabase();
  GaleraDatabase(const GaleraDatabase&) = delete;
  GaleraDatabase& operator=(const GaleraDatabase&) = delete;

  Sandbox& sandbox() { return sandbox_; }
  // Runs statements as root on `node`.
  void Execute(const std::string& sql, int node = 1) const;
  // The rows of one statement as root on `node`, after the node has applied
  // what the cluster committed.
  std::string Query(const std::string& sql, int node) const;
  // The program's run with the data source Orvantis on `node`.
  RunOptions GuidRun(int node) const;
  RunResult RunGuid(int node) const { return RunProgram(GuidRun(node)); }
  // The tool with the data source Orvantis on `node`.
  RunResult RunDataSourceTool(const std::vector<std::string>& args, int node) const;

 private:
  std::string DataSourceFile(int node) const;

  std::string name_;
  Sandbox sandbox_;
};

}  // namespace orvantis::test
