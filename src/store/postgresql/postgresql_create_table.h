// SPDX-License-Identifier: MIT
// The administrator's GUID table on a PostgreSQL server, and the check of a
// data source's settings before the administrator's tool keeps them.
#pragma once

#include <string>

#include "store/engine.h"

namespace orvantis::postgresql {

// Creates the table scid in the connection's search path; fails when the
// data source already has one. Gives the line that tells what was made.
std::string CreateGuidTable(const DataSource& source, const EngineServices& services);

// Refuses a connection that holds a password.
void CheckSettings(const DataSource& source);

}  // namespace orvantis::postgresql
