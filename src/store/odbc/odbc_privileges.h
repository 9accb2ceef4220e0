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

// The refusal that a first record would meet for want of INSERT; "" where
// this login may insert; nothing where the data source does not tell. Asked
// of the database where its SQL can tell (Dialect::insert_privilege), else
// of the driver's catalog: refused where it lists privileges of this login on
// the table without INSERT (nor granted to PUBLIC); untold where it lists
// none of this login (the SQLite driver lists none). The catalog does not
// list a privilege on the whole database or through a role.
std::optional<std::string> InsertRefusal(Link& link, const Dialect& dialect,
                                         const TableShape& shape);

}  // namespace orvantis::odbc
