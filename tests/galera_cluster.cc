// SPDX-License-Identifier: MIT
#include "galera_cluster.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "odbc_session.h"

namespace orvantis::test {

namespace {

// Nodes are numbered from 1 but the array from 0, so node 2 has its port in ports[1].
struct Cluster {
  std::string ports[kGaleraNodes];
  std::string root_password;
};

Cluster ReadState() {
  std::ifstream in(ORVANTIS_GALERA_STATE);
  if (!in) throw std::runtime_error("no Galera cluster: " ORVANTIS_GALERA_STATE " is missing");
  Cluster cluster;
  for (std::string line; std::getline(in, line);) {
    // The line is split at its first equals sign, so a password that contains one is kept whole.
    // Lines without the sign and unknown keys are passed over, and a key that is absent leaves its
    // string empty.
    std::string::size_type eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    for (int node = 1; node <= kGaleraNodes; ++node) {
      if (key == "port" + std::to_string(node)) cluster.ports[node - 1] = value;
    }
    if (key == "password") cluster.root_password = value;
  }
  return cluster;
}

const Cluster& TheCluster() {
  // The state file is read on first use and kept for the rest of the process. If reading throws,
  // the variable stays uninitialised and the next call tries again.
  static const Cluster cluster = ReadState();
  return cluster;
}

// An empty `database` leaves the DATABASE part out, which the connection that creates the test's
// database needs, as there is none to name yet.
std::string RootConnection(int node, const std::string& database) {
  const Cluster& cluster = TheCluster();
  return std::string("DRIVER={") + kMariadbDriver +
         "};SERVER=127.0.0.1;PORT=" + cluster.ports[node - 1] +
         ";UID=root;PWD=" + cluster.root_password +
         (database.empty() ? "" : ";DATABASE=" + database);
}

// The random part keeps tests that share the cluster out of each other's databases. With
// lower-case letters and underscores only, the name can stand unquoted in SQL.
std::string RandomName() {
  std::random_device random;
  std::string name = "orvantis_galera_";
  for (int i = 0; i < 12; ++i) name += static_cast<char>('a' + random() % 26);
  return name;
}

void RunScript(const std::string& command, int node) {
  RunOptions options;
  options.argv = {ORVANTIS_GALERA_SCRIPT, command, ORVANTIS_GALERA_STATE, std::to_string(node)};
  options.timeout_seconds = 600;
  RunResult result = RunProgram(options);
  if (result.exit_code != 0) {
    throw std::runtime_error(command + " " + std::to_string(node) + " failed: " + result.err);
  }
}

// A statement run on one node is applied on the others a moment later (a
// grant made on node 1 may not yet hold on node 2 when a run connects there):
// a causal read on each node waits until it has applied everything that the
// cluster had committed.
void AwaitEveryNode() {
  for (int node = 1; node <= kGaleraNodes; ++node) {
    // Each pass opens a session of its own, which ends with the statement. The setting holds for
    // this one SELECT only.
    OdbcSession(RootConnection(node, "")).Query("SET STATEMENT wsrep_sync_wait = 1 FOR SELECT 1");
  }
}

}  // namespace

void StopGaleraNode(int node) { RunScript("stop-node", node); }
void StartGaleraNode(int node) { RunScript("start-node", node); }

GaleraDatabase::GaleraDatabase() : name_(RandomName()) {
  OdbcSession(RootConnection(1, "")).Execute("CREATE DATABASE " + name_);
  // The tests may go on to any node, so the new database has to be known on each of them before
  // the constructor returns.
  AwaitEveryNode();
  PrepareOdbc(sandbox_);
  std::string dsns;
  // One odbc.ini holds a DSN for each node, while each node also gets its own data-source file
  // that defines the same name, Orvantis. A run is thus sent to node 2 just by pointing it at
  // node2.ini.
  for (int node = 1; node <= kGaleraNodes; ++node) {
    dsns += "[galera_node" + std::to_string(node) + "]\nDriver = " + kMariadbDriver +
            "\nSERVER = 127.0.0.1\nPORT = " + TheCluster().ports[node - 1] +
            "\nDATABASE = " + name_ + "\nUID = orvantis\nPWD = " + kOdbcUserPassword + "\n";
    WriteFile(DataSourceFile(node),
              "[Orvantis]\ntype = ODBC\ndsn = galera_node" + std::to_string(node) + "\n");
  }
  WriteFile(sandbox_.dir() / "odbc/odbc.ini", dsns);
}

GaleraDatabase::~GaleraDatabase() {
  // A destructor is noexcept by default, so an exception that left it would end the whole test
  // program.
  try {
    OdbcSession(RootConnection(1, "")).Execute("DROP DATABASE IF EXISTS " + name_);
  } catch (const std::exception&) {
    // The cluster is gone with everything in it at the fixture's end.
  }
}

void GaleraDatabase::Execute(const std::string& sql, int node) const {
  OdbcSession(RootConnection(node, name_)).Execute(sql);
  // The wait lets a test grant on node 1 and run the program on node 2 straight away.
  AwaitEveryNode();
}

std::string GaleraDatabase::Query(const std::string& sql, int node) const {
  // MariaDB executes the text inside this special comment, so the SELECT waits for what the
  // cluster has committed: a count on node 3 includes a record just stored through node 1. The
  // prefix covers a single statement.
  return OdbcSession(RootConnection(node, name_))
      .Query("/*M! SET STATEMENT wsrep_sync_wait = 1 FOR */ " + sql);
}

std::string GaleraDatabase::DataSourceFile(int node) const {
  return sandbox_.dir() / ("node" + std::to_string(node) + ".ini");
}

RunOptions GaleraDatabase::GuidRun(int node) const {
  RunOptions options = sandbox_.GuidRun("");
  // The program finds its data sources through this variable, so replacing it is all that selects
  // the node.
  options.env["ORVANTIS_DATASOURCES"] = DataSourceFile(node);
  return options;
}

RunResult GaleraDatabase::RunDataSourceTool(const std::vector<std::string>& args, int node) const {
  // The tool's runs take the sandbox's settings; only the data-source file differs.
  RunOptions options = sandbox_.GuidRun("");
  options.argv = {BinDir() + "/orvantis-datasource"};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env["ORVANTIS_DATASOURCES"] = DataSourceFile(node);
  return RunProgram(options);
}

}  // namespace orvantis::test
