// SPDX-License-Identifier: MIT
// The administrator's GUID table on an ODBC data source: the table scid in the
// default catalog and schema, with one binary field Data of 16 bytes in the
// driver's own type name (SQLGetTypeInfo).
#pragma once

#include <string>

#include "store/engine.h"

namespace orvantis::odbc {

// Creates the table; fails when the data source already has one. The login
// prompt comes from `services`. Gives the line that tells what was created,
// e.g. "... table scid (Data BINARY(16), key Slot INTEGER) in data source 'X'".
std::string CreateGuidTable(const DataSource& source, const EngineServices& services);

// Refuses a connection string that holds a password.
void CheckSettings(const DataSource& source);

}  // namespace orvantis::odbc
