// SPDX-License-Identifier: MIT
// What an ODBC driver says about a failed call (SQLGetDiagRec), and the signs
// in it that the engine acts on: a refused login, a lost write conflict, a
// table that may only be read. Drivers differ in how they say these things:
// PostgreSQL's SQLSTATEs mean what they mean to the libpq engine
// (store/server/postgresql_states.h), and each driver's own signs (by
// SQLSTATE and error number, so that a server or a client library in another
// language gives the same) map into the same meanings.
#pragma once

#include <string>
#include <vector>

#include "store/odbc/odbc_api.h"

namespace orvantis::odbc {

struct Diagnostic {
  std::string state;  // the five-character SQLSTATE
  long native = 0;    // the driver's or the database's own error number
  std::string message;
};

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle);

// The drivers' messages, one per line, as they give them but without the
// line breaks that some of them end with.
std::string DiagnosticText(const std::vector<Diagnostic>& diagnostics);

// The driver refused the login for a missing or wrong password: SQLSTATE
// 28000 or 28P01 (MariaDB: 28000, error 1045); psqlODBC reports 08001 with
// libpq's message.
bool IsLoginRefused(const std::vector<Diagnostic>& diagnostics);

// Another program's first write won, and this one starts again: a
// serialization failure or deadlock (40001, 40P01; MariaDB 1213, which Galera
// also gives a write that lost certification to another node's), the SQLite
// driver's "database is locked", or a unique key that refused a second record
// (23505; 23000 with MariaDB's 1062 or 1586, SQL Server's 2627 or 2601; the
// SQLite driver's "UNIQUE constraint failed").
bool IsWriteConflict(const std::vector<Diagnostic>& diagnostics);

// The server ended a wait for another session's lock at the bound that the
// write set: PostgreSQL's lock_timeout (55P03), MariaDB's lock wait timeout
// (1205). The bound is what the deadline left: the other session held the
// lock too long.
bool IsLockWaitEnded(const std::vector<Diagnostic>& diagnostics);

// Another program holds the database locked and the driver's busy wait
// ended: SQLite's "database is locked" (SQLITE_BUSY) and "database table is
// locked" (SQLITE_LOCKED), which its driver gives as HY000 with SQLite's code.
bool IsDatabaseBusy(const std::vector<Diagnostic>& diagnostics);

// The database refused to change the table: no INSERT privilege (42501;
// MariaDB 42000, error 1142), a read-only transaction (25006), a MariaDB
// server that is read only (1290), a SQLite file that may only be read.
bool IsReadOnlyRefusal(const std::vector<Diagnostic>& diagnostics);

// The session is gone, as when a cluster changes hands: the connection was
// lost (08S01, 08003, 08006; psqlODBC's "server closed the connection
// unexpectedly", "could not receive data from server", "no connection to the
// server", which it may report as HY000; MariaDB's 2006 and 2013, the server
// gone away or the connection lost during a query) or the server ended the
// session (57P01, 57P02, 57P03). A new connection may work.
bool IsSessionLost(const std::vector<Diagnostic>& diagnostics);

// A server answered the login and refused it for now: too many clients
// (53300; MariaDB's 1040, 1203 for a user at max_user_connections, 1226 for a
// user past a resource limit), a server that is starting, stopping,
// recovering or restarting (57P03, 57P01, 57P02), or one that closed the
// connection during the login, as the PostgreSQL engine takes them.
// psqlODBC reports every failed login as 08001 with libpq's message, which
// holds no SQLSTATE: its message is told by the server's text. Or no server
// takes connections there yet (refused, a socket not made, a socket's full
// queue): libpq's message through psqlODBC, MariaDB's 2002 and 2003 with the
// system's error number. A host name that does not resolve is not one of
// these.
bool IsLoginRefusedForNow(const std::vector<Diagnostic>& diagnostics);

}  // namespace orvantis::odbc
