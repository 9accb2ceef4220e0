// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_diagnostics.h"

#include <algorithm>
#include <initializer_list>

#include "runtime/code_page.h"

namespace orvantis::odbc {

namespace {

// A sign by code wherever the driver gives one: the SQLSTATE, and the
// database's own error number where the SQLSTATE is too broad. Text only where
// a driver gives nothing else, and then text that no translation changes.
struct Sign {
  const char* state;    // nullptr: any SQLSTATE
  long native;          // 0: any error number
  const char* message;  // nullptr: any message; else a part of it
};

bool Shows(const std::vector<Diagnostic>& diagnostics, std::initializer_list<Sign> signs) {
  return std::any_of(diagnostics.begin(), diagnostics.end(), [&](const Diagnostic& diagnostic) {
    return std::any_of(signs.begin(), signs.end(), [&](const Sign& sign) {
      return (sign.state == nullptr || diagnostic.state == sign.state) &&
             (sign.native == 0 || diagnostic.native == sign.native) &&
             (sign.message == nullptr ||
              diagnostic.message.find(sign.message) != std::string::npos);
    });
  });
}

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
// SQLite's messages are never translated: its driver's are told by their text.

std::string WithoutTrailingLineBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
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

// MariaDB's refusal (1045) comes as 28000. psqlODBC reports every failed connection as 08001 with
// libpq's message, which holds no SQLSTATE. libpq's refusal for want of a password starts with the
// name of its function "fe_sendauth:", which no translation changes; the server's refusal of a
// password is told by its text.
bool IsLoginRefused(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {{"28000", 0, nullptr},
                             {"28P01", 0, nullptr},
                             {"08001", 0, "fe_sendauth:"},
                             {"08001", 0, "password authentication failed"}});
}

// ODBC's 23000 also stands for a check or a NULL that a column refused: a
// duplicate key under it is told by the database's number.
bool IsWriteConflict(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {{"40001", 0, nullptr},
                             {"40P01", 0, nullptr},
                             {nullptr, kMariadbDeadlock, nullptr},
                             {nullptr, 0, "database is locked"},
                             {"23505", 0, nullptr},
                             {"23000", kMariadbDuplicateKey, nullptr},
                             {"23000", kMariadbDuplicateKeyWithKey, nullptr},
                             {"23000", kSqlServerDuplicateKey, nullptr},
                             {"23000", kSqlServerDuplicateIndexKey, nullptr},
                             {nullptr, 0, "UNIQUE constraint failed"}});
}

bool IsLockWaitEnded(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {{"55P03", 0, nullptr}, {"HY000", kMariadbLockWaitTimeout, nullptr}});
}

bool IsDatabaseBusy(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics,
               {{nullptr, 0, "database is locked"}, {nullptr, 0, "database table is locked"}});
}

bool IsReadOnlyRefusal(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {{"42501", 0, nullptr},
                             {"25006", 0, nullptr},
                             {"42000", kMariadbTableAccessDenied, nullptr},
                             {"HY000", kMariadbReadOnlyServer, nullptr},
                             {nullptr, 0, "attempt to write a readonly database"}});
}

bool IsSessionLost(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {{"08S01", 0, nullptr},
                             {"08003", 0, nullptr},
                             {"08006", 0, nullptr},
                             {"57P01", 0, nullptr},
                             {"57P02", 0, nullptr},
                             {"57P03", 0, nullptr},
                             {"HY000", 0, "server closed the connection unexpectedly"},
                             {"HY000", 0, "connection dead"},
                             {"HY000", 0, "terminating connection due to administrator command"}});
}

// The server's texts for 53300 and 57P03, as libpq passes them on (a server
// that translates its messages gives them in its language: such a refusal is
// then reported at once).
bool IsLoginRefusedForNow(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {{"53300", 0, nullptr},
                             {"57P03", 0, nullptr},
                             {"08001", 0, "too many clients already"},
                             {"08001", 0, "remaining connection slots are reserved"},
                             {"08001", 0, "the database system is starting up"},
                             {"08001", 0, "the database system is shutting down"},
                             {"08001", 0, "the database system is in recovery mode"},
                             {"08001", 0, "the database system is not yet accepting connections"},
                             {"08001", 0, "the database system is not accepting connections"}});
}

}  // namespace orvantis::odbc
