// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_dial.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/exception.h"
#include "store/postgresql/postgresql_answer.h"
#include "store/retry.h"
#include "store/server/absent_server.h"
#include "store/server/postgresql_states.h"
#include "store/server/verbose_message.h"

namespace orvantis::postgresql {

namespace {

using Clock = Deadline::Clock;

// libpq's effective connect_timeout of a started connection; libpq takes
// values below 2 as 2, and 0 or nothing as no limit.
std::chrono::milliseconds HostTimeout(PGconn* connection) {
  // PQconninfo hands over an allocated array, or null when memory runs out; the handle frees it on
  // each return path and the loop accepts null.
  std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(PQconninfo(connection),
                                                                         PQconninfoFree);
  for (PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
    if (std::strcmp(option->keyword, "connect_timeout") != 0 || option->val == nullptr) continue;
    long seconds = std::strtol(option->val, nullptr, 10);
    // Text that is not a number parses as 0 and so also means no limit. "10" gives 10 s, "1" gives
    // 2 s.
    if (seconds <= 0) break;
    return std::chrono::seconds(std::max(seconds, 2L));
  }
  return std::chrono::milliseconds::max();
}

// Returns `deadline` itself when it comes first, so DialHost can compare for equality to learn
// which limit ended a wait. With start 0 s and limit 10 s, a deadline at 30 s gives 10 s and one
// at 5 s gives 5 s.
Clock::time_point Earlier(Clock::time_point deadline, Clock::time_point start,
                          std::chrono::milliseconds limit) {
  // The "no limit" value is tested first: converting or adding so large a duration could overflow
  // the clock's type.
  if (limit == std::chrono::milliseconds::max() || deadline - start < limit) return deadline;
  return start + limit;
}

// Waits for the socket as libpq asks; false when `until` came first.
bool AwaitSocket(int socket, PostgresPollingStatusType wanted, Clock::time_point until) {
  for (;;) {
    // Measured anew on each pass, so a wait that a signal interrupts does not start over with its
    // full length.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    short events = wanted == PGRES_POLLING_READING ? POLLIN : POLLOUT;
    pollfd entry = {socket, events, 0};
    // The cast above rounds down, so 1 ms is added to keep poll from waking just short of `until`:
    // 1.7 ms left becomes a wait of 2 ms.
    int ready = poll(&entry, 1, static_cast<int>(left.count()) + 1);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // PQconnectPoll says what failed
  }
}

// A refusal that passes: the server is full, or not ready for now.
bool PassingCode(const std::string& code, const std::string& message) {
  // The code alone is not enough: 08P01 is both a full pgbouncer and a plain protocol error, and
  // only the message separates them.
  FailureMeaning meaning = PostgresqlMeaning(code, message);
  return meaning == FailureMeaning::kServerFull || meaning == FailureMeaning::kServerNotReady;
}

// Where a connection goes: "host H, port P", or "socket PATH" for a Unix
// socket (a host that is a directory, or an abstract name after '@').
std::string Endpoint(PGconn* connection) {
  const std::string host = PQhost(connection) ? PQhost(connection) : "";
  const std::string port = PQport(connection) ? PQport(connection) : "";
  // Host "/run/orvantis" with port 5432 gives "socket /run/orvantis/.s.PGSQL.5432"; a slash that
  // already ends the host is not doubled.
  if (!host.empty() && (host[0] == '/' || host[0] == '@')) {
    return "socket " + host + (host.back() == '/' ? "" : "/") + ".s.PGSQL." + port;
  }
  return "host " + host + ", port " + port;
}

// What a connection that has not been made yet waits for.
std::string NoAnswerYet(PGconn* connection) { return "no answer yet from " + Endpoint(connection); }

// Waits for the socket until `until`; once the connection has taken a second
// since `start`, the wait is told.
bool AwaitTold(PGconn* connection, PostgresPollingStatusType wanted, Clock::time_point start,
               Clock::time_point until, const Deadline& deadline) {
  // Counted from the start of the host's attempt, not of this wait, so several short waits add up
  // to the moment when the user is told.
  const Clock::time_point told_at = start + kWaitShownAfter;
  if (AwaitSocket(PQsocket(connection), wanted, std::min(until, told_at))) return true;
  // The first wait already ran to `until`, so nothing is left to wait for.
  if (until <= told_at) return false;
  deadline.Waiting(NoAnswerYet(connection), WaitedSince(start));
  return AwaitSocket(PQsocket(connection), wanted, until);
}

// The host and port of a connection, as the trace names them.
std::string HostOf(PGconn* connection) {
  const char* host = PQhost(connection);
  const char* port = PQport(connection);
  return std::string("host ") + (host ? host : "") + ", port " + (port ? port : "");
}

// What a host answered, as the trace tells it: the kind of server that
// opened the session, or why none did.
std::string HostAnswer(PGconn* connection, const Dialled& dialled) {
  const std::string host = HostOf(connection);
  if (PQstatus(connection) == CONNECTION_OK) {
    // Null when the server does not report this parameter; the trace then claims neither primary
    // nor standby.
    const char* standby = PQparameterStatus(connection, "in_hot_standby");
    if (standby == nullptr) return host + ": open";
    return host + (std::strcmp(standby, "on") == 0 ? ": open, a standby" : ": open, the primary");
  }
  if (PQconnectionNeedsPassword(connection)) return host + ": asks for a password";
  const std::string why = WithoutCodes(dialled.message);
  // DialHost writes these words itself when a host's time runs out, so the match does not depend
  // on the locale.
  if (why.find("timeout expired") != std::string::npos) return host + ": silent: " + why;
  return host + (dialled.answered ? ": answered, refused: " : ": refused: ") + why;
}

// Drives one connection attempt to its end. An open, refused or timed-out host is returned, so
// that Dial can go on to the next; only the run's deadline and a lack of memory throw from here.
Dialled DialHost(const std::vector<const char*>& keywords, const std::vector<const char*>& values,
                 const Deadline& deadline) {
  Dialled dialled;
  dialled.connection.reset(PQconnectStartParams(keywords.data(), values.data(), 1));
  PGconn* connection = dialled.connection.get();
  if (connection == nullptr) throw std::bad_alloc();
  PQsetErrorVerbosity(connection, PQERRORS_VERBOSE);
  const std::chrono::milliseconds host_timeout = HostTimeout(connection);
  const Clock::time_point start = Clock::now();
  WaitSaid said(deadline);
  // libpq's polling protocol starts as if the last poll had asked to write. Parameters that libpq
  // rejects at once skip the loop and leave their reason in the error message.
  PostgresPollingStatusType polling =
      PQstatus(connection) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
  while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
    ConnStatusType status = PQstatus(connection);
    // Past these two states the socket is connected, so something accepted it. The flag stays set
    // even if that server then closes the connection or refuses the session.
    if (status != CONNECTION_STARTED && status != CONNECTION_NEEDED) dialled.answered = true;
    const Clock::time_point until = Earlier(deadline.at(), start, host_timeout);
    if (!AwaitTold(connection, polling, start, until, deadline)) {
      // Out of time for the whole run, so no further host is tried. Otherwise only this host's
      // limit has passed, and the failure is returned as a message in libpq's own form, ending in
      // a line break because Dial joins the parts.
      if (until == deadline.at()) {
        deadline.Trace([&] { return HostOf(connection) + ": no answer before the deadline"; });
        throw DeadlinePassed("Cannot connect to the database server within " +
                             deadline.LimitText() + ": no answer from " + Endpoint(connection));
      }
      const char* host = PQhost(connection);
      const char* port = PQport(connection);
      dialled.message = std::string("connection to server at \"") + (host ? host : "") +
                        "\", port " + (port ? port : "") + " failed: timeout expired\n";
      return dialled;
    }
    polling = PQconnectPoll(connection);
  }
  // Later errors of the session are worded normally again; the connection failure is already
  // formatted and keeps its SQLSTATE.
  PQsetErrorVerbosity(connection, PQERRORS_DEFAULT);
  if (polling != PGRES_POLLING_OK) dialled.message = PQerrorMessage(connection);
  return dialled;
}

Dialled DialOne(const std::vector<const char*>& keywords, const std::vector<const char*>& values,
                const Deadline& deadline) {
  Dialled dialled = DialHost(keywords, values, deadline);
  deadline.Trace([&] { return HostAnswer(dialled.connection.get(), dialled); });
  return dialled;
}

// A list's entries: "a,b" gives a and b.
std::vector<std::string> Entries(const char* list) {
  std::vector<std::string> entries;
  if (list == nullptr || *list == '\0') return entries;
  std::string text = list;
  for (std::size_t start = 0;;) {
    std::size_t comma = text.find(',', start);
    // Empty entries are kept, because entries pair up by position: "a,,c" gives a, "" and c. The
    // last entry runs to the end of the text.
    entries.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return entries;
    start = comma + 1;
  }
}

// The hosts, their addresses and ports that the connection names: in the
// connection string, else in libpq's environment.
struct HostList {
  std::vector<std::string> hosts, addresses, ports;
  // Ports do not count: a port without any host names no extra place to try.
  std::size_t size() const { return std::max(hosts.size(), addresses.size()); }
};

// Starts from the environment and lets the connection string replace each list that it sets. A
// dbname that is a bare name or does not parse yields no options, so the environment's lists stay.
HostList HostsOf(const std::vector<const char*>& keywords, const std::vector<const char*>& values) {
  HostList list{Entries(std::getenv("PGHOST")), Entries(std::getenv("PGHOSTADDR")),
                Entries(std::getenv("PGPORT"))};
  for (std::size_t i = 0; keywords[i] != nullptr; ++i) {
    if (std::strcmp(keywords[i], "dbname") != 0) continue;
    std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(
        PQconninfoParse(values[i], nullptr), PQconninfoFree);
    for (PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
      // PQconninfoParse fills in no defaults, so null means that the string does not mention the
      // option.
      if (option->val == nullptr) continue;
      if (std::strcmp(option->keyword, "host") == 0) list.hosts = Entries(option->val);
      if (std::strcmp(option->keyword, "hostaddr") == 0) list.addresses = Entries(option->val);
      if (std::strcmp(option->keyword, "port") == 0) list.ports = Entries(option->val);
    }
  }
  return list;
}

}  // namespace

// Only the pointers are copied, so the caller's strings must live until the call returns. A single
// host, or none named, is dialled with the settings unchanged.
Dialled Dial(const char* const* keywords, const char* const* values, const Deadline& deadline) {
  std::vector<const char*> keys, settings;
  for (std::size_t i = 0; keywords[i] != nullptr; ++i) {
    keys.push_back(keywords[i]);
    settings.push_back(values[i]);
  }
  keys.push_back(nullptr);
  settings.push_back(nullptr);
  HostList list = HostsOf(keys, settings);
  if (list.size() <= 1) return DialOne(keys, settings, deadline);
  // One host at a time, in order, until one is open or wants a password.
  Dialled last;
  std::string message;
  bool answered = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Without the closing null, so that the host's own keywords can follow dbname and win over its
    // lists.
    std::vector<const char*> one_keys(keys.begin(), keys.end() - 1),
        one_settings(settings.begin(), settings.end() - 1);
    auto add = [&](const char* key, const std::vector<std::string>& entries) {
      if (entries.empty()) return;
      one_keys.push_back(key);
      // A single entry serves every host: hosts a,b with port 5432 both use 5432, while ports
      // 5432,5433 give b 5433. The pointers lead into `list`, which outlives the loop.
      one_settings.push_back(entries.size() == 1  ? entries[0].c_str()
                             : i < entries.size() ? entries[i].c_str()
                                                  : "");
    };
    add("host", list.hosts);
    add("hostaddr", list.addresses);
    add("port", list.ports);
    one_keys.push_back(nullptr);
    one_settings.push_back(nullptr);
    last = DialOne(one_keys, one_settings, deadline);
    answered = answered || last.answered;
    message += last.message;
    // A host that asks for a password also ends the search, since Connect needs that connection's
    // state to decide on the login prompt.
    if (PQstatus(last.connection.get()) == CONNECTION_OK ||
        PQconnectionNeedsPassword(last.connection.get())) {
      break;
    }
  }
  // The result speaks for all hosts tried, so that RefusedForNow sees each host's code and not
  // just the last one's.
  last.answered = answered;
  if (PQstatus(last.connection.get()) != CONNECTION_OK) last.message = message;
  return last;
}

// One lasting refusal outweighs any number of passing ones: 53300 from one host and 28P01 from the
// next give false. Without any code, the answer rests on `answered` or on the text of an absent
// server.
bool RefusedForNow(const std::string& verbose_message, bool answered) {
  std::vector<std::string> codes = SqlStatesIn(verbose_message);
  for (const std::string& code : codes) {
    if (!PassingCode(code, verbose_message)) return false;
  }
  return !codes.empty() || answered || SaysServerAbsent(verbose_message);
}

}  // namespace orvantis::postgresql
