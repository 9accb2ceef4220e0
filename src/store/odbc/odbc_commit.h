// SPDX-License-Identifier: MIT
// The commit of the first write. Where the server may wait for synchronous
// standbys (PostgreSQL), that wait is bounded: a standby that is down or
// stopped would hold the run for ever, and neither the driver's query
// time-out (psqlODBC's statement_timeout, which the server stops before the
// wait begins) nor SQLCancel during SQLEndTran ends it. A COMMIT statement
// does run as a statement, which SQLCancel ends: it is cancelled in time for
// the server's answer to come by the deadline. The server answers a cancelled
// wait with a committed transaction and a warning: the record is then on this
// server only, and a failover could lose it, so that is a failure, in the
// server's words.
#pragma once

#include <string_view>

#include "store/deadline.h"
#include "store/odbc/odbc_dialect.h"
#include "store/odbc/odbc_handles.h"
#include "store/server/confirmation.h"

namespace orvantis::odbc {

// Commits the write's transaction on `link`; fails with the driver's failure,
// or with the server's warning where it answered the commit with one.
// `record` names what the commit confirms, for the messages.
void CommitConfirmed(Link& link, const Dialect& dialect, const Deadline& deadline,
                     std::string_view record = kNewRecord);

}  // namespace orvantis::odbc
