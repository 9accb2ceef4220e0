// SPDX-License-Identifier: MIT
#include "psqlodbc_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "postgresql_server.h"

namespace orvantis::test::psqlodbc {

namespace {

bool AsRoot() { return getuid() == 0; }

// `argv` as the user postgres where the test runs as root.
std::vector<std::string> AsOwner(std::vector<std::string> argv) {
  // PostgreSQL's server programs refuse to run as root, so root switches to the user postgres
  // first. Any other user runs the command unchanged and owns the files itself.
  if (!AsRoot()) return argv;
  std::vector<std::string> wrapped = {"/usr/bin/setpriv", "--reuid=postgres", "--regid=postgres",
                                      "--init-groups", "--"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

// A run of `argv`, found along the system's PATH.
RunOptions Command(const std::vector<std::string>& argv,
                   std::map<std::string, std::string> env = {}, int timeout_seconds = 60) {
  RunOptions options;
  options.argv = {"/usr/bin/env"};
  options.argv.insert(options.argv.end(), argv.begin(), argv.end());
  // Replaces any PATH the caller passed, so that env looks the program up in the system's
  // directories only.
  env["PATH"] = "/usr/sbin:/usr/bin:/sbin:/bin";
  options.env = std::move(env);
  options.timeout_seconds = timeout_seconds;
  return options;
}

// For setup steps that must succeed: a nonzero exit code becomes an exception that carries the
// command's standard output and standard error.
void RunOrThrow(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                int timeout_seconds) {
  RunResult run = RunProgram(Command(argv, env, timeout_seconds));
  if (run.exit_code != 0) {
    throw std::runtime_error(argv.front() + " failed: " + run.out + run.err);
  }
}

// A folder in `dir` that the server's user owns.
std::string OwnedFolder(const TempDir& dir, const std::string& name) {
  std::string path = dir / name;
  // PostgreSQL rejects a data directory that is open to other users, hence mode 0700. As root the
  // folder is created first and then handed over to postgres, since install runs as the current
  // user.
  RunOrThrow({"install", "-d", "-m", "0700", path}, {}, 30);
  if (AsRoot()) RunOrThrow({"chown", "postgres:postgres", path}, {}, 30);
  return path;
}

bool Listens(const std::string& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

struct ConnectionCloser {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;

Connection ConnectAs(const std::string& port, const std::string& user, const std::string& password,
                     const std::string& database) {
  const char* keywords[] = {"host", "port", "user", "password", "dbname", nullptr};
  const char* values[] = {"127.0.0.1",      port.c_str(),     user.c_str(),
                          password.c_str(), database.c_str(), nullptr};
  // libpq reads the two arrays in parallel up to the null keyword, so their entries must stay in
  // the same order. A failed login still yields a connection object that holds the error text; the
  // unique_ptr frees it when the exception below is thrown.
  Connection connection(PQconnectdbParams(keywords, values, 0));
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    throw std::runtime_error("test connection: " + std::string(PQerrorMessage(connection.get())));
  }
  return connection;
}

// The first value of `sql`'s result, "" for none.
std::string Value(PGconn* connection, const std::string& sql) {
  PGresult* result = PQexec(connection, sql.c_str());
  std::string value;
  bool ok = PQresultStatus(result) == PGRES_TUPLES_OK || PQresultStatus(result) == PGRES_COMMAND_OK;
  // Copied before PQclear, which frees the message and the values along with the result. Commands
  // without rows, such as BEGIN, succeed with an empty value, and so does an SQL NULL.
  std::string why = PQresultErrorMessage(result);
  if (ok && PQntuples(result) > 0) value = PQgetvalue(result, 0, 0);
  PQclear(result);
  if (!ok) throw std::runtime_error("test query " + sql + ": " + why);
  return value;
}

}  // namespace

Pooler::Pooler(const std::string& database, int server_connections) : database_(database) {
  const PostgresqlServer& server = Server();
  std::string folder = OwnedFolder(dir_, "pgbouncer");
  // One line per user, name and password each in double quotes. The pooler checks its clients
  // against these entries and also uses them to log in to the server.
  WriteFile(folder + "/users.txt", std::string("\"") + kUser + "\" \"" + kUserPassword +
                                       "\"\n\"postgres\" \"" + server.superuser_password + "\"\n");
  // A port found unused can be taken by another process before pgbouncer binds it, so each attempt
  // picks a new port and rewrites the configuration. pid_ stays -1 until a pooler answers, which
  // is what ends or continues the loop.
  for (int attempt = 0; attempt < 20 && pid_ < 0; ++attempt) {
    port_ = UnusedPort();
    WriteFile(folder + "/pgbouncer.ini",
              "[databases]\n" + database + " = host=127.0.0.1 port=" + server.port + " dbname=" +
                  database + "\n[pgbouncer]\nlisten_addr = 127.0.0.1\nlisten_port = " + port_ +
                  "\nunix_socket_dir =\nauth_type = scram-sha-256\nauth_file = " + folder +
                  "/users.txt\npool_mode = transaction\ndefault_pool_size = " +
                  std::to_string(server_connections) + "\nmax_client_conn = 100\nlogfile = " +
                  folder + "/pgbouncer.log\nignore_startup_parameters = extra_float_digits\n");
    // The configuration has just been written by root, so ownership is handed over again on each
    // attempt, before pgbouncer starts as postgres.
    if (AsRoot()) RunOrThrow({"chown", "-R", "postgres:postgres", folder}, {}, 30);
    std::vector<std::string> argv =
        AsOwner({"/usr/sbin/pgbouncer", "-q", folder + "/pgbouncer.ini"});
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      // execvp wants a null-terminated array of mutable pointers; they point into argv, which the
      // child has its own copy of after fork.
      std::vector<char*> args;
      for (std::string& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      // Reached only when execvp fails. _exit ends the child without running the exit handlers and
      // stream flushes inherited from the test process.
      _exit(127);
    }
    if (pid < 0) throw std::runtime_error("fork");
    // Up to 300 checks 20 ms apart, so about 6 seconds for pgbouncer to start listening.
    for (int i = 0; i < 300; ++i) {
      if (Listens(port_)) {
        pid_ = pid;
        break;
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // the port was taken, say
      usleep(20000);
    }
    // A child that was already reaped above makes waitpid return -1, so 0 means that it still runs
    // but never listened. It is killed and reaped before the next attempt starts another one.
    if (pid_ < 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  if (pid_ < 0) {
    throw std::runtime_error("cannot start pgbouncer: " + ReadFile(folder + "/pgbouncer.log"));
  }
}

Pooler::~Pooler() {
  // pid_ is a real process here: the constructor throws when no pooler started, and then this
  // destructor does not run. Waiting for the exit comes before dir_, which holds the configuration
  // and log, is destroyed.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string Pooler::QueryInSessionsAtOnce(const std::string& sql, int clients) const {
  std::vector<Connection> sessions;
  std::string lines;
  for (int i = 0; i < clients; ++i) {
    sessions.push_back(ConnectAs(port_, kUser, kUserPassword, database_));
    // The transaction stays open until all sessions have run the query, which pins one server
    // connection to each. With a pool of 3, a fourth client's BEGIN would wait for a connection
    // that is released only after this loop, so clients must not exceed the pool size.
    Value(sessions.back().get(), "BEGIN");
    lines += Value(sessions.back().get(), sql) + "\n";
  }
  for (Connection& session : sessions) Value(session.get(), "COMMIT");
  return lines;
}

Standby::Standby() {
  const PostgresqlServer& server = Server();
  std::string data = OwnedFolder(dir_, "standby");
  std::string socket = OwnedFolder(dir_, "socket");
  // -R writes the standby signal file and the connection settings for the primary into the copy,
  // so starting a server on it gives a streaming standby. -X stream fetches the WAL written during
  // the copy, which the copy needs to become consistent.
  RunOrThrow(
      AsOwner({server.bindir + "/pg_basebackup", "-h", "127.0.0.1", "-p", server.port, "-U",
               "postgres", "-D", data, "-R", "-X", "stream", "--checkpoint=fast", "--no-sync"}),
      {{"PGPASSWORD", server.superuser_password}}, 120);
  // A standby needs at least the primary's number of each kind of slot.
  std::string slots = Value(
      ConnectAs(server.port, "postgres", server.superuser_password, "postgres").get(),
      "SELECT string_agg('-c ' || name || '=' || setting, ' ') FROM pg_settings WHERE name IN "
      "('max_connections', 'max_worker_processes', 'max_wal_senders', "
      "'max_prepared_transactions', 'max_locks_per_transaction')");
  for (int attempt = 0; attempt < 20 && port_.empty(); ++attempt) {
    std::string port = UnusedPort();
    // -w makes pg_ctl return only once the server is ready or 60 seconds have passed; the run's
    // own limit of 90 seconds leaves it time to report that. The slots are passed as options such
    // as "-c max_connections=100".
    RunOptions options = Command(AsOwner({server.bindir + "/pg_ctl", "start", "-D", data, "-w",
                                          "-t", "60", "-l", data + "/server.log", "-o",
                                          "-c listen_addresses=127.0.0.1 -p " + port + " -k " +
                                              socket + " -c fsync=off -c hot_standby=on " + slots}),
                                 {}, 90);
    if (RunProgram(options).exit_code == 0) {
      port_ = port;
      break;
    }
    // Another port only when this one was taken.
    std::string log = ReadFile(data + "/server.log");
    // The exit code does not tell why the start failed, so the server's log decides; other errors
    // would only repeat on a new port.
    if (log.find("already in use") == std::string::npos) {
      throw std::runtime_error("cannot start the standby:\n" + log);
    }
  }
  if (port_.empty()) throw std::runtime_error("cannot start the standby: no free port");
}

Standby::~Standby() {
  // Immediate mode skips the orderly shutdown, which is enough for data that is thrown away. -w
  // waits until the server is gone, before dir_ is destroyed. The exit code is not checked.
  RunProgram(Command(AsOwner(
      {Server().bindir + "/pg_ctl", "stop", "-D", dir_ / "standby", "-m", "immediate", "-w"})));
}

void Standby::CatchUp() const {
  const PostgresqlServer& server = Server();
  Connection primary = ConnectAs(server.port, "postgres", server.superuser_password, "postgres");
  // The position is read once, after the caller's commits, so later writes on the primary do not
  // prolong the wait.
  std::string lsn = Value(primary.get(), "SELECT pg_current_wal_lsn()");
  Connection standby = ConnectAs(port_, "postgres", server.superuser_password, "postgres");
  for (int i = 0; i < 3000; ++i) {
    // Replay at or beyond the position counts, since other activity may have moved it further. A
    // position not known yet is NULL, which Value gives as "", and the polling goes on: 3000
    // rounds with 10 ms pauses, at least 30 seconds, before giving up.
    if (Value(standby.get(), "SELECT pg_last_wal_replay_lsn() >= '" + lsn + "'") == "t") return;
    usleep(10000);
  }
  throw std::runtime_error("the standby does not catch up");
}

}  // namespace orvantis::test::psqlodbc
