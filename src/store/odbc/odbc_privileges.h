// SPDX-License-Identifier: MIT
// What the driver's catalog (SQLTablePrivileges) says of this login's right to
// add a record to a table, for orvantis-datasource check: a run needs no such
// look, since the insert itself is refused.
#pragma once

#include <optional>
#include <string>

#include "store/odbc/odbc_dialect.h"
#include "store/odbc/odbc_handles.h"
#include "store/odbc/odbc_table.h"

namespace orvantis::odbc {

// The refusal that a first record would meet where the catalog lists
// privileges of this login on the table and INSERT is not among them (nor
// granted to PUBLIC); "" where INSERT is listed; nothing where the driver
// lists nothing of this login (a privilege through a role, or on the whole
// database, is not in the catalog; the SQLite driver lists none).
std::optional<std::string> InsertRefusal(Link& link, const Dialect& dialect,
                                         const TableShape& shape);

}  // namespace orvantis::odbc
