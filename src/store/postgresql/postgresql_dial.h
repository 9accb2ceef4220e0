// SPDX-License-Identifier: MIT
// Opening a libpq connection within the run's deadline, and telling a refusal
// that passes from one that does not, by the server's SQLSTATE in any of its
// languages.
#pragma once

#include <chrono>
#include <string>

#include "store/deadline.h"
#include "store/postgresql/postgresql_result.h"

namespace orvantis::postgresql {

struct Dialled {
  ConnectionHandle connection;  // open, or failed (or given up while connecting)
  std::string message;          // why it failed: libpq's verbose message, a part per host
  // Whether some host answered: a server or a proxy accepted the connection,
  // whatever it did then.
  bool answered = false;
};

// Connects with libpq's keywords and values (a null-terminated list, whose
// later keywords win over the connection string in dbname), polling: each
// host gets its `connect_timeout` (which libpq applies in its blocking connect
// only, and which a polling connect cannot hand on to the next host: the hosts
// of a list are tried one by one here, as libpq's blocking connect tries
// them), and all of them the deadline. The error verbosity is set before the
// first message, so that a refused connection's message carries the server's
// SQLSTATE ("FATAL:  53300: ...").
Dialled Dial(const char* const* keywords, const char* const* values, const Deadline& deadline);

// Whether a failed connection is worth trying again, from its verbose message:
// every server that refused it did so for now (SQLSTATE 53300: too many
// connections, for the server, a role or a database; 57P03: starting up,
// shutting down or in recovery; 57P01, 57P02: a server that is being shut down
// or restarted after a crash; pgbouncer's own "no more connections allowed"),
// or no server refused it with a code and some host answered (a proxy that
// accepted and closed the connection while no server stood behind it, a
// multi-host connection that found no read-write server) or had no server yet
// (a refused connection, a socket not made yet, a socket's full queue: a
// server coming up, restarting, or flooded by a fleet). A password or a
// database that the server refuses, and hosts that cannot be reached (a name
// that does not resolve, a socket that the user may not open), are not.
bool RefusedForNow(const std::string& verbose_message, bool answered);

}  // namespace orvantis::postgresql
