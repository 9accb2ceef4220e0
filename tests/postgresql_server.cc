// SPDX-License-Identifier: MIT
#include "postgresql_server.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace orvantis::test {

PostgresqlServer ReadServer(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("no PostgreSQL server: " + path + " is missing");
  PostgresqlServer server;
  for (std::string line; std::getline(in, line);) {
    std::string::size_type eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "port") server.port = value;
    if (key == "socket") server.socket_dir = value;
    if (key == "password") server.superuser_password = value;
    if (key == "bindir") server.bindir = value;
    if (key == "data") server.data_dir = value;
    if (key == "standby_port") server.standby_port = value;
    if (key == "standby_data") server.standby_data_dir = value;
  }
  return server;
}

namespace {

std::string RandomName() {
  std::random_device random;
  std::string name = "orvantis_test_";
  for (int i = 0; i < 12; ++i) name += static_cast<char>('a' + random() % 26);
  return name;
}

}  // namespace

const PostgresqlServer& Server() {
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
    std::string why = PQerrorMessage(connection_);
    PQfinish(connection_);
    throw std::runtime_error("test connection: " + why);
  }
  PQsetNoticeProcessor(
      connection_, [](void*, const char*) {}, nullptr);
}

Session::~Session() { PQfinish(connection_); }

std::string Session::Query(const std::string& sql) {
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
  return Session(server, server.port, database).Query(sql);
}

TestDatabase::TestDatabase(const PostgresqlServer& server) : server_(server), name_(RandomName()) {
  SuperuserQuery("postgres", "CREATE DATABASE " + name_, server_);
}

TestDatabase::~TestDatabase() {
  try {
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
  return "host=" + server_.socket_dir + " port=" + server_.port + " dbname=" + name_;
}

void UseServer(Sandbox& sandbox, const std::string& connection, const std::string& user,
               const std::string& password) {
  sandbox.WriteDataSources("[Orvantis]\ntype = POSTGRESQL\nconnection = " + connection +
                           "\nuser = " + user + "\n");
  std::string pgpass = sandbox.dir() / "home/.pgpass";
  unlink(pgpass.c_str());
  if (password.empty()) return;
  WriteFile(pgpass, "*:*:*:*:" + password + "\n");
  chmod(pgpass.c_str(), 0600);
}

std::string UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("no free port");
  }
  close(fd);  // closed without listening: connecting is refused
  return std::to_string(ntohs(address.sin_port));
}

}  // namespace orvantis::test
