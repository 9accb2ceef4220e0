// SPDX-License-Identifier: MIT
// The SQLite ODBC driver's wait for another program's lock on the database
// file. The driver waits up to its busy time-out (the connection string's
// Timeout, in milliseconds, 100 s unless set) on every call that reads the
// file, its connect among them, and no ODBC attribute changes it (it takes
// SQL_ATTR_QUERY_TIMEOUT and ignores it). So the connection string sets it
// from what the deadline leaves, and SQLite's own setting of the connection
// bounds each later step by what is left then. A time-out that the data
// source sets itself stays the bound of each wait, within the deadline.
#pragma once

#include <chrono>
#include <string>

#include "store/data_source.h"
#include "store/deadline.h"
#include "store/odbc/odbc_dialect.h"
#include "store/odbc/odbc_handles.h"

namespace orvantis::odbc {

// The DSN that `connection` of `source` reaches, or "".
std::string DsnOf(const DataSource& source, const std::string& connection);
// The driver of a connection: the one it names, else its DSN's; on Windows a
// DSN names the driver's file.
std::string DriverOf(const std::string& connection, const std::string& dsn);

// True where the driver's name or file says that it is an SQLite driver.
bool IsSqliteDriver(const std::string& driver, const std::string& file);

// `connection`, the connection string of `source`, with the SQLite driver's
// busy time-out set to `left`, where the driver (named in it or by the DSN) is
// SQLite's and neither the connection string nor the DSN sets one.
std::string WithBusyTimeout(const DataSource& source, const std::string& connection,
                            std::chrono::milliseconds left);

// On an SQLite database, lets each of the connection's busy waits last half
// of what `deadline` leaves (at least 1 ms: 0 would not wait at all, where a
// lock that goes in a moment wants a wait), or the time-out that `source`
// sets where that is shorter. Elsewhere nothing.
void LimitBusyWait(Link& link, const Dialect& dialect, const DataSource& source,
                   const Deadline& deadline);

}  // namespace orvantis::odbc
