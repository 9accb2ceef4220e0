// SPDX-License-Identifier: MIT
// Connecting to a PostgreSQL data source as psql does: with what the data
// source and libpq's own means give (~/.pgpass, a service file, peer or trust
// authentication), and with the layer's login prompt only when the server asks
// for a password that none of them supplies.
#pragma once

#include <string>

#include "runtime/secret.h"
#include "store/data_source.h"
#include "store/deadline.h"
#include "store/engine.h"
#include "store/postgresql/postgresql_result.h"

namespace orvantis::postgresql {

// Fails when `connection` (libpq keywords or a URI) holds a password, without
// showing any of it.
void RefusePasswordIn(const std::string& data_source, const std::string& connection);

// The server that a session needs: whichever the connection reaches first, or
// one that accepts writes (target_session_attrs=read-write, whatever the
// connection says).
enum class Session { kAny, kReadWrite };

// An open connection whose notices go nowhere. Where the connection gives no
// connect_timeout (nor PGCONNECT_TIMEOUT), each host gets 10 s, and all of
// them the deadline. A refusal that passes (RefusedForNow) is tried again
// within the deadline; the time spent at the login prompt moves the deadline
// on. A refused login prompt (no terminal, cancelled, empty) is the failure
// "Cannot connect to database '%s'"; every other failure carries libpq's
// message.
//
// `typed_password`, where given, keeps a password typed at the login prompt
// for the run's next session to the same data source (a standby's first write
// goes on to the primary): that session asks the server as the first did, and
// gives the typed password where the server wants one, instead of a second
// prompt. It is wiped when the holder releases it.
ConnectionHandle Connect(const DataSource& source, const EngineServices& services,
                         Deadline& deadline, Session session = Session::kAny,
                         Secret* typed_password = nullptr);

}  // namespace orvantis::postgresql
