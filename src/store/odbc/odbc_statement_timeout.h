// SPDX-License-Identifier: MIT
// A statement that the role's statement time-out (PostgreSQL's
// statement_timeout) ended, as psqlODBC reports it: with the server's text
// ("canceling statement due to statement timeout") for a statement of the
// engine's, but with its own words alone ("Error while executing the
// query.") for the queries of its catalog functions, which describe the
// table.
#pragma once

#include "store/odbc/odbc_dialect.h"
#include "store/odbc/odbc_handles.h"

namespace orvantis::odbc {

// Throws `failure` in words that name the role's statement time-out where it
// ended the statement, or may have: where the driver gave no cause, the
// session's setting is asked, and named where it bounds statements. Any other
// failure is thrown as it is.
[[noreturn]] void FailNamingTimeOut(Link& link, const Dialect& dialect, const Failure& failure);

}  // namespace orvantis::odbc
