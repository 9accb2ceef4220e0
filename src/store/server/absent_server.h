// SPDX-License-Identifier: MIT
// A server that is not there yet: nothing listens on its port, its socket is
// not made yet, or its queue of connections that wait to be accepted is full.
// Boot scripts and fleets meet it as the server comes up, restarts for an
// upgrade, or is flooded with connections; it passes like a full server, so
// the engines try again within the run's deadline.
#pragma once

#include <string_view>

#include "store/server/failure_meaning.h"

namespace orvantis {

// The meaning of the system's error number of a failed connect: kServerAbsent
// for a refused connection, a socket file that is not there, and a full
// queue on a local socket (EAGAIN), also as Winsock numbers them; kOther else.
FailureMeaning ConnectErrorMeaning(long error);

// Whether libpq's message of a connection that no server answered says that a
// host had no server yet. libpq ends the first line of each failed address
// with the system's text of the connect's error, in the language of the
// process's locale: the same text as the system gives this process for that
// number, so the check holds in every language without reading libpq's own
// words.
bool SaysServerAbsent(std::string_view message);

// The error number that a driver gives at the end of its message, as MariaDB's
// "Can't connect to server on '127.0.0.1' (111)"; 0 where there is none.
long TrailingErrorNumber(std::string_view message);

}  // namespace orvantis
