// SPDX-License-Identifier: MIT
// Who holds the table: asked only after a statement waited for a lock until
// the deadline, on the same session once it is free again, so that the
// failure names the lock and the process that holds it.
#pragma once

#include <libpq-fe.h>

#include <string>

#include "store/deadline.h"

namespace orvantis::postgresql {

// "ACCESS EXCLUSIVE lock, process 1234" for a lock on the table
// `quoted_name` that another session holds and that keeps a read or the first
// write waiting; "" where there is none, or where the server cannot tell.
// A transaction that the wait's failure aborted is rolled back first.
std::string LockHolder(PGconn* connection, const Deadline& deadline,
                       const std::string& quoted_name);

}  // namespace orvantis::postgresql
