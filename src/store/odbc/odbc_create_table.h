// SPDX-License-Identifier: MIT
// The administrator's GUID table on an ODBC data source: the table scid in the
// default catalog and schema, with one binary field Data of 16 bytes in the
// driver's own type name (SQLGetTypeInfo).
#pragma once

#include <string>

#include "store/engine.h"

namespace orvantis::odbc {

// Creates the table; fails when the data source already has one. The login
// prompt comes from `services`. Gives what was created, e.g. "scid (Data
// BINARY(16))".
std::string CreateGuidTable(const DataSource& source, const EngineServices& services);

}  // namespace orvantis::odbc
