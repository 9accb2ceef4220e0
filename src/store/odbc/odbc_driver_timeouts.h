// SPDX-License-Identifier: MIT
// The time-outs that a driver takes in its connection string rather than as
// ODBC attributes: MariaDB Connector/ODBC's CONN_TIMEOUT, READ_TIMEOUT and
// WRITE_TIMEOUT (whole seconds), which bound its connect and each read and
// write of the server's socket. Set from what the deadline leaves, less the
// reserve of a wait that is cancelled (store/server/run_deadline.h), so that
// the driver itself ends a wait on a silent server with the connection's
// failure before the deadline leaves its call on the connection's thread
// (odbc_call_thread.h). A time-out that the connection string or the DSN sets
// stays as it is.
#pragma once

#include <chrono>
#include <string>

#include "store/data_source.h"

namespace orvantis::odbc {

// True where the driver's name or file says that it is MariaDB's.
bool IsMariadbDriver(const std::string& driver, const std::string& file);

// The seconds of each time-out, with `left` of a deadline of `limit`: what is
// left but the reserve, in whole seconds rounded down, never 0 (which the
// driver takes for none).
long DriverTimeoutSeconds(std::chrono::milliseconds left, std::chrono::milliseconds limit);

// `connection` of `source` with those time-outs, where its driver is MariaDB's.
std::string WithDriverTimeouts(const DataSource& source, const std::string& connection,
                               std::chrono::milliseconds left, std::chrono::milliseconds limit);

}  // namespace orvantis::odbc
