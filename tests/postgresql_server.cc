// SPDX-License-Identifier: MIT
#include "postgresql_server.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

namespace orvantis::test {

// Gives the tests their PostgreSQL access: it turns fixture state files into server and pooler
// descriptions, runs SQL through libpq, and sets up the sandbox's data source. Superuser
// statements pass through Session, which TestDatabase opens anew for each call, so no session
// state carries over from one to the next. Failures surface as std::runtime_error, except in the
// destructor of TestDatabase, which swallows them.
std::map<std::string, std::string> ReadStateFile(const std::string& path, const std::string& what) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("no " + what + ": " + path + " is missing");
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(in, line);) {
    // Splits at the first '=', so a value may itself contain one: a=b=c gives key a and value b=c.
    // Lines without '=' are skipped, and a repeated key keeps its last value.
    std::string::size_type eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

PostgresqlServer ReadServer(const std::string& path) {
  std::map<std::string, std::string> state = ReadStateFile(path, "PostgreSQL server");
  PostgresqlServer server;
  // operator[] yields an empty string for an absent key, so a state file without a standby leaves
  // the standby fields empty instead of failing.
  server.port = state["port"];
  server.socket_dir = state["socket"];
  server.superuser_password = state["password"];
  server.bindir = state["bindir"];
  server.data_dir = state["data"];
  server.standby_port = state["standby_port"];
  server.standby_data_dir = state["standby_data"];
  return server;
}

Poolers ReadPoolers(const std::string& path) {
  std::map<std::string, std::string> state = ReadStateFile(path, "pgbouncer");
  Poolers poolers{state["transaction_port"], state["session_port"]};
  // A missing key has become an empty port by now, so this check catches both cases.
  if (poolers.transaction_port.empty() || poolers.session_port.empty()) {
    throw std::runtime_error("no pooler ports in " + path);
  }
  return poolers;
}

namespace {

std::string RandomName() {
  std::random_device random;
  std::string name = "orvantis_test_";
  // Lower-case letters only, so the name can stand unquoted in SQL, where PostgreSQL would fold
  // capitals.
  for (int i = 0; i < 12; ++i) name += static_cast<char>('a' + random() % 26);
  return name;
}

}  // namespace

const PostgresqlServer& Server() {
  // Read on the first call and kept until the process ends, so a TestDatabase may hold a reference
  // to it. If reading throws, the next call tries again.
  static const PostgresqlServer server = ReadServer(ORVANTIS_PG_STATE);
  return server;
}

Session::Session(const PostgresqlServer& server, const std::string& port,
                 const std::string& database) {
  const char* keywords[] = {"host", "port", "user", "password", "dbname", nullptr};
  const char* values[] = {"127.0.0.1",      port.c_str(),
                          "postgres",       server.superuser_password.c_str(),
                          database.c_str(), nullptr};
  connection_ = PQconnectdbParams(keywords, values, 0);
  if (PQstatus(connection_) != CONNECTION_OK) {
    // The message is copied before PQfinish frees it. The connection must be closed here, since
    // the destructor does not run when a constructor throws.
    std::string why = PQerrorMessage(connection_);
    PQfinish(connection_);
    throw std::runtime_error("test connection: " + why);
  }
  // Without this, libpq would print the server's notices on the test's standard error.
  PQsetNoticeProcessor(
      connection_, [](void*, const char*) {}, nullptr);
}

Session::~Session() { PQfinish(connection_); }

// A statement that returns no rows gives "". Two rows (1, null) and (2, x) give "1|NULL\n2|x\n",
// so a caller comparing a single value has to count the final newline.
std::string Session::Query(const std::string& sql) {
  // Given several statements, PQexec returns the last result only, and runs them as one
  // transaction unless they control it themselves.
  std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(connection_, sql.c_str()), PQclear);
  ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error("test statement failed: " + sql + ": " +
                             PQresultErrorMessage(result.get()));
  }
  std::string rows;
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    for (int column = 0; column < PQnfields(result.get()); ++column) {
      if (column > 0) rows += "|";
      rows +=
          PQgetisnull(result.get(), row, column) ? "NULL" : PQgetvalue(result.get(), row, column);
    }
    rows += "\n";
  }
  return rows;
}

std::string SuperuserQuery(const std::string& database, const std::string& sql,
                           const PostgresqlServer& server) {
  // The temporary session closes at the end of this statement, after the rows have been copied
  // into the returned string.
  return Session(server, server.port, database).Query(sql);
}

TestDatabase::TestDatabase(const PostgresqlServer& server) : server_(server), name_(RandomName()) {
  // Runs from the database postgres, because the new one does not exist yet.
  SuperuserQuery("postgres", "CREATE DATABASE " + name_, server_);
}

TestDatabase::~TestDatabase() {
  try {
    // FORCE ends sessions that are still connected, which would otherwise block the drop. It is
    // issued from postgres because a session cannot drop its own database.
    SuperuserQuery("postgres", "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", server_);
  } catch (const std::exception&) {
    // The server is gone with everything in it at the fixture's end.
  }
}

void TestDatabase::Execute(const std::string& sql) const { SuperuserQuery(name_, sql, server_); }

std::string TestDatabase::Query(const std::string& sql) const {
  return SuperuserQuery(name_, sql, server_);
}

std::string TestDatabase::TcpConnection() const {
  return "host=127.0.0.1 port=" + server_.port + " dbname=" + name_;
}

std::string TestDatabase::SocketConnection() const {
  // libpq takes a host that starts with a slash as a socket directory, and the port then picks the
  // socket file in it.
  return "host=" + server_.socket_dir + " port=" + server_.port + " dbname=" + name_;
}

void UseServer(Sandbox& sandbox, const std::string& connection, const std::string& user,
               const std::string& password, const std::string& settings) {
  sandbox.WriteDataSources("[Orvantis]\ntype = POSTGRESQL\nconnection = " + connection +
                           "\nuser = " + user + "\n" + settings);
  std::string pgpass = sandbox.dir() / "home/.pgpass";
  // Removes the file of an earlier call, so that an empty password really leaves none.
  unlink(pgpass.c_str());
  if (password.empty()) return;
  WriteFile(pgpass, "*:*:*:*:" + password + "\n");
  // libpq ignores a password file that group or others can access.
  chmod(pgpass.c_str(), 0600);
}

std::string QueryAsUser(const std::string& port, const std::string& database,
                        const std::string& sql) {
  const char* keywords[] = {"host", "port", "user", "password", "dbname", nullptr};
  const char* values[] = {"127.0.0.1",   port.c_str(),     kUser,
                          kUserPassword, database.c_str(), nullptr};
  std::unique_ptr<PGconn, void (*)(PGconn*)> connection(PQconnectdbParams(keywords, values, 0),
                                                        PQfinish);
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    throw std::runtime_error("test connection: " + std::string(PQerrorMessage(connection.get())));
  }
  std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(connection.get(), sql.c_str()),
                                                        PQclear);
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
    throw std::runtime_error("test query " + sql + ": " + PQresultErrorMessage(result.get()));
  }
  // No rows and a null value both come back as "". The text is copied into the returned string
  // before the result is cleared.
  return PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : "";
}

std::string UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port is still zero here, so bind lets the kernel choose a free one, and getsockname reads
  // back which it was.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("no free port");
  }
  close(fd);  // closed without listening: connecting is refused
  return std::to_string(ntohs(address.sin_port));
}

}  // namespace orvantis::test
