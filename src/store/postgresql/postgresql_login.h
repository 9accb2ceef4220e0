// SPDX-License-Identifier: MIT
// Connecting to a PostgreSQL data source as psql does: with what the data
// source and libpq's own means give (~/.pgpass, a service file, peer or trust
// authentication), and with the layer's login prompt only when the server asks
// for a password that none of them supplies.
#pragma once

#include <string>

#include "store/data_source.h"
#include "store/engine.h"
#include "store/postgresql/postgresql_result.h"

namespace orvantis::postgresql {

// Fails when `connection` (libpq keywords or a URI) holds a password, without
// showing any of it.
void RefusePasswordIn(const std::string& data_source, const std::string& connection);

// An open connection whose notices go nowhere. A refused login prompt (no
// terminal, cancelled, empty) is the failure "Cannot connect to database '%s'";
// every other failure carries libpq's message.
ConnectionHandle Connect(const DataSource& source, const EngineServices& services);

}  // namespace orvantis::postgresql
