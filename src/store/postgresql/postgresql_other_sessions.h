// SPDX-License-Identifier: MIT
// What other sessions hold or wait for, asked only on a failure's path, on the
// same session once it is free again, so that the failure names its cause:
// the lock that kept a statement waiting until the deadline, another run's
// first write that waits for its synchronous standbys.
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

// Whether another session of the run's role in this database waits at its
// commit for synchronous standbys (the server shows a role its own sessions'
// waits): a first write that another run committed but that stays invisible
// until the standbys confirm it, against which every serializable write
// fails. Rolls back the transaction that the failure aborted first.
bool CommitAwaitsStandbys(PGconn* connection, const Deadline& deadline);

}  // namespace orvantis::postgresql
