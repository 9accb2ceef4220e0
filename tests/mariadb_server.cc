// SPDX-License-Identifier: MIT
#include "mariadb_server.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace orvantis::test {

namespace {

// The fixture's state file; a test run of another server of its own names
// that one's in $ORVANTIS_MARIADB_STATE.
MariadbServer ReadState() {
  const char* named = std::getenv("ORVANTIS_MARIADB_STATE");
  // The environment variable, when set, wins over the path compiled into the tests.
  const std::string path = named != nullptr ? named : ORVANTIS_MARIADB_STATE;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("no MariaDB server: " + path + " is missing");
  MariadbServer server;
  for (std::string line; std::getline(in, line);) {
    // Only the first '=' divides the line, so "password=a=b" gives the value "a=b". Lines without
    // '=' and unknown keys are passed over, and a key that is absent leaves its field empty.
    std::string::size_type eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "port") server.port = value;
    if (key == "socket") server.socket = value;
    if (key == "password") server.root_password = value;
  }
  return server;
}

// An empty `database` leaves the DATABASE key out, which creating a database needs, since it does
// not exist yet.
std::string RootConnectionTo(const std::string& database) {
  const MariadbServer& server = Mariadb();
  return std::string("DRIVER={") + kMariadbDriver + "};SERVER=127.0.0.1;PORT=" + server.port +
         ";UID=root;PWD=" + server.root_password +
         (database.empty() ? "" : ";DATABASE=" + database);
}

std::string RandomName() {
  std::random_device random;
  std::string name = "orvantis_test_";
  // Lower-case letters alone let the name stand unquoted in the SQL below.
  for (int i = 0; i < 12; ++i) name += static_cast<char>('a' + random() % 26);
  return name;
}

}  // namespace

const MariadbServer& Mariadb() {
  // The state file is read at the first call and kept for the process. If reading throws, nothing
  // is kept and the next call tries again.
  static const MariadbServer server = ReadState();
  return server;
}

MariadbDatabase::MariadbDatabase() : name_(RandomName()) {
  OdbcSession(RootConnectionTo("")).Execute("CREATE DATABASE " + name_);
}

MariadbDatabase::~MariadbDatabase() {
  try {
    // An exception must not leave a destructor, as that would end the whole test process.
    OdbcSession(RootConnectionTo("")).Execute("DROP DATABASE IF EXISTS " + name_);
  } catch (const std::exception&) {
    // The server is gone with everything in it at the fixture's end.
  }
}

void MariadbDatabase::Execute(const std::string& sql) const {
  // Each call opens and closes a connection of its own, so session settings and transactions do
  // not carry over to the next call.
  OdbcSession(RootConnectionTo(name_)).Execute(sql);
}

std::string MariadbDatabase::Query(const std::string& sql) const {
  return OdbcSession(RootConnectionTo(name_)).Query(sql);
}

std::string MariadbDatabase::RootConnection() const { return test::RootConnectionTo(name_); }

std::string MariadbDatabase::Settings() const {
  return "SERVER=127.0.0.1;PORT=" + Mariadb().port + ";DATABASE=" + name_;
}

}  // namespace orvantis::test
