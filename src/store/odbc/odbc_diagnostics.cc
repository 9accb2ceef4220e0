// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_diagnostics.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "runtime/code_page.h"
#include "store/server/absent_server.h"
#include "store/server/postgresql_states.h"
#include "store/server/server_text.h"

namespace orvantis::odbc {

namespace {

// A driver's own sign of a meaning, beside PostgreSQL's SQLSTATEs (which
// psqlODBC passes on, and which the other drivers share where they use the
// standard's codes): the SQLSTATE, and the database's own error number where
// the SQLSTATE is too broad. Text only where a driver gives nothing else, and
// then text that no translation changes.
struct Sign {
  const char* state;    // nullptr: any SQLSTATE
  long native;          // 0: any error number
  const char* message;  // nullptr: any message; else a part of it
  FailureMeaning meaning;
};

// MariaDB's (and MySQL's) error numbers, each with the SQLSTATE that the
// server gives it: a number alone could be another driver's.
constexpr long kMariadbLockWaitTimeout = 1205;      // ER_LOCK_WAIT_TIMEOUT, HY000
constexpr long kMariadbDeadlock = 1213;             // ER_LOCK_DEADLOCK, 40001
constexpr long kMariadbDuplicateKey = 1062;         // ER_DUP_ENTRY, 23000
constexpr long kMariadbDuplicateKeyWithKey = 1586;  // ER_DUP_ENTRY_WITH_KEY_NAME, 23000
// SQL Server's duplicate keys, under 23000 too: a primary key or unique
// constraint, a unique index.
constexpr long kSqlServerDuplicateKey = 2627;
constexpr long kSqlServerDuplicateIndexKey = 2601;
constexpr long kMariadbTableAccessDenied = 1142;  // ER_TABLEACCESS_DENIED_ERROR, 42000
constexpr long kMariadbReadOnlyServer = 1290;     // ER_OPTION_PREVENTS_STATEMENT, HY000
// Refusals for now: the server's connections, the user's own limit of them
// (max_user_connections), a resource limit of the user's for the hour.
constexpr long kMariadbTooManyConnections = 1040;      // ER_CON_COUNT_ERROR, 08004
constexpr long kMariadbTooManyUserConnections = 1203;  // ER_TOO_MANY_USER_CONNECTIONS, 42000
constexpr long kMariadbUserLimitReached = 1226;        // ER_USER_LIMIT_REACHED, 42000
// The client library's own: the connection is gone. The connector reports
// them under its own SQLSTATEs (HY000, 08S01), which differ by version.
constexpr long kMariadbServerGone = 2006;      // CR_SERVER_GONE_ERROR
constexpr long kMariadbLostConnection = 2013;  // CR_SERVER_LOST
// MariaDB's client could not connect, with the system's error number at the
// end of its message: to a local socket, to a host.
constexpr long kMariadbConnectionError = 2002;  // CR_CONNECTION_ERROR, HY000
constexpr long kMariadbHostError = 2003;        // CR_CONN_HOST_ERROR, HY000
// MariaDB's client reports a refused TCP connection with the number of its
// non-blocking connect's start (EINPROGRESS), not with the socket's error.
constexpr long kInProgress = 115;
// SQLite's messages are never translated: its driver's are told by their text.

using M = FailureMeaning;
constexpr Sign kSigns[] = {
    // Another run's write won. ODBC's 23000 also stands for a check or a NULL
    // that a column refused: a duplicate key under it is told by the
    // database's number. MariaDB's deadlock is also what Galera gives a
    // write that lost certification to another node's.
    {nullptr, kMariadbDeadlock, nullptr, M::kWriteConflict},
    {nullptr, 0, "database is locked", M::kWriteConflict},
    {"23000", kMariadbDuplicateKey, nullptr, M::kWriteConflict},
    {"23000", kMariadbDuplicateKeyWithKey, nullptr, M::kWriteConflict},
    {"23000", kSqlServerDuplicateKey, nullptr, M::kWriteConflict},
    {"23000", kSqlServerDuplicateIndexKey, nullptr, M::kWriteConflict},
    {nullptr, 0, "UNIQUE constraint failed", M::kWriteConflict},
    {"HY000", kMariadbLockWaitTimeout, nullptr, M::kLockWaitEnded},
    {"42000", kMariadbTableAccessDenied, nullptr, M::kNoPrivilege},
    {"HY000", kMariadbReadOnlyServer, nullptr, M::kReadOnly},
    {nullptr, 0, "attempt to write a readonly database", M::kReadOnly},
    // SQLite's SQLITE_BUSY and SQLITE_LOCKED, which its driver gives as HY000
    // with SQLite's code: another program holds the file.
    {nullptr, 0, "database is locked", M::kDatabaseBusy},
    {nullptr, 0, "database table is locked", M::kDatabaseBusy},
    // The connection is gone; psqlODBC may report a lost connection as HY000.
    {"08S01", 0, nullptr, M::kSessionLost},
    {"08003", 0, nullptr, M::kSessionLost},
    {"08006", 0, nullptr, M::kSessionLost},
    {"HY000", 0, "server closed the connection unexpectedly", M::kSessionLost},
    {"HY000", 0, "connection dead", M::kSessionLost},
    {"HY000", 0, "terminating connection due to administrator command", M::kSessionLost},
    {"HY000", 0, "could not receive data from server", M::kSessionLost},
    {"HY000", 0, "could not send data to server", M::kSessionLost},
    {"HY000", 0, "no connection to the server", M::kSessionLost},
    // MariaDB's client library numbers its own failures from 2000, which no
    // server error takes: a number alone tells them.
    {nullptr, kMariadbServerGone, nullptr, M::kSessionLost},
    {nullptr, kMariadbLostConnection, nullptr, M::kSessionLost},
    {nullptr, kMariadbTooManyConnections, nullptr, M::kServerFull},
    {"42000", kMariadbTooManyUserConnections, nullptr, M::kServerFull},
    {"42000", kMariadbUserLimitReached, nullptr, M::kServerFull},
    // psqlODBC reports every failed connection as 08001 with libpq's message,
    // which holds no SQLSTATE. libpq's refusal for want of a password starts
    // with the name of its function "fe_sendauth:", which no translation
    // changes; the server's refusal of a password, and its refusals for now
    // (53300, 57P03), are told by the server's text (a server that translates
    // its messages gives them in its language: such a refusal for now is then
    // reported at once).
    {"08001", 0, "fe_sendauth:", M::kLoginRefused},
    {"08001", 0, "password authentication failed", M::kLoginRefused},
    {"08001", 0, "too many clients already", M::kServerFull},
    {"08001", 0, "remaining connection slots are reserved", M::kServerFull},
    {"08001", 0, "too many connections for role", M::kServerFull},
    {"08001", 0, "too many connections for database", M::kServerFull},
    {"08001", 0, "the database system is starting up", M::kServerNotReady},
    {"08001", 0, "the database system is shutting down", M::kServerNotReady},
    {"08001", 0, "the database system is in recovery mode", M::kServerNotReady},
    {"08001", 0, "the database system is not yet accepting connections", M::kServerNotReady},
    {"08001", 0, "the database system is not accepting connections", M::kServerNotReady},
    // A server that closed the connection during the login (a restart, a
    // limit of a proxy in front of it): libpq's own words for it.
    {"08001", 0, "server closed the connection unexpectedly", M::kSessionLost},
    {"08001", 0, "could not receive data from server", M::kSessionLost},
};

bool Matches(const Sign& sign, const Diagnostic& diagnostic) {
  return (sign.state == nullptr || diagnostic.state == sign.state) &&
         (sign.native == 0 || diagnostic.native == sign.native) &&
         (sign.message == nullptr || diagnostic.message.find(sign.message) != std::string::npos);
}

// No server takes connections there yet: psqlODBC passes libpq's message on
// under 08001, MariaDB's client gives the system's error number.
bool IsServerAbsent(const Diagnostic& diagnostic) {
  if (diagnostic.state == "08001") return SaysServerAbsent(diagnostic.message);
  if (diagnostic.native != kMariadbConnectionError && diagnostic.native != kMariadbHostError) {
    return false;
  }
  long error = TrailingErrorNumber(diagnostic.message);
  return ConnectErrorMeaning(error) == M::kServerAbsent || error == kInProgress;
}

bool HasMeaning(const Diagnostic& diagnostic, FailureMeaning meaning) {
  if (PostgresqlMeaning(diagnostic.state, diagnostic.message) == meaning) return true;
  if (meaning == M::kServerAbsent && IsServerAbsent(diagnostic)) return true;
  return std::any_of(std::begin(kSigns), std::end(kSigns), [&](const Sign& sign) {
    return sign.meaning == meaning && Matches(sign, diagnostic);
  });
}

bool Shows(const std::vector<Diagnostic>& diagnostics,
           std::initializer_list<FailureMeaning> meanings) {
  return std::any_of(diagnostics.begin(), diagnostics.end(), [&](const Diagnostic& diagnostic) {
    return std::any_of(meanings.begin(), meanings.end(),
                       [&](FailureMeaning meaning) { return HasMeaning(diagnostic, meaning); });
  });
}

}  // namespace

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle) {
  std::vector<Diagnostic> diagnostics;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN result =
        SQLGetDiagRec(handle_type, handle, record, state, &native, nullptr, 0, &length);
    if (!SQL_SUCCEEDED(result)) break;
    std::string message(static_cast<std::size_t>(length) + 1, '\0');
    result = SQLGetDiagRec(handle_type, handle, record, state, &native,
                           reinterpret_cast<SQLCHAR*>(message.data()),
                           static_cast<SQLSMALLINT>(message.size()), &length);
    if (!SQL_SUCCEEDED(result)) break;
    message.resize(std::min(message.size() - 1, static_cast<std::size_t>(length)));
    // In the system's code page, as the narrow functions give text.
    diagnostics.push_back({reinterpret_cast<const char*>(state), static_cast<long>(native),
                           TextFromAnsiCodePage(message)});
  }
  return diagnostics;
}

std::string DiagnosticText(const std::vector<Diagnostic>& diagnostics) {
  std::string text;
  for (const Diagnostic& diagnostic : diagnostics) {
    std::string message = WithoutTrailingLineBreaks(diagnostic.message);
    if (message.empty()) continue;
    text += (text.empty() ? "" : "\n") + message;
  }
  return text.empty() ? "The ODBC driver reported a failure without a message" : text;
}

bool IsLoginRefused(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {FailureMeaning::kLoginRefused});
}

bool IsWriteConflict(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {FailureMeaning::kWriteConflict});
}

bool IsLockWaitEnded(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {FailureMeaning::kLockWaitEnded});
}

bool IsDatabaseBusy(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {FailureMeaning::kDatabaseBusy});
}

bool IsReadOnlyRefusal(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {FailureMeaning::kReadOnly, FailureMeaning::kNoPrivilege});
}

bool IsSessionLost(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {FailureMeaning::kSessionLost, FailureMeaning::kServerNotReady});
}

bool IsLoginRefusedForNow(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {FailureMeaning::kServerFull, FailureMeaning::kServerNotReady,
                             FailureMeaning::kSessionLost, FailureMeaning::kServerAbsent});
}

}  // namespace orvantis::odbc
