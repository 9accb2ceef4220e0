// SPDX-License-Identifier: MIT
// The deadline's arithmetic of a run on a database server: the run's one
// bound, what a wait that may need a cancel leaves for it, and how long the
// first write may wait for another session's lock.
#pragma once

#include <chrono>

#include "store/data_source.h"
#include "store/deadline.h"
#include "store/engine.h"

namespace orvantis {

// The run's deadline, from the data source's setting, telling the prompts
// what the run waits for (a refused connection, a write tried again).
Deadline RunDeadline(const DataSource& source, const EngineServices& services);

// What a wait that may have to be cancelled (the commit's, for synchronous
// standbys) leaves of the deadline for the cancel, the server's answer to it
// and the rollback after a failure: a fifth of the limit, up to 2 s.
std::chrono::milliseconds CancelReserve(std::chrono::milliseconds limit);
std::chrono::milliseconds CancelReserve(const Deadline& deadline);

// How long the first write may wait for another session's lock, with `left`
// of a deadline of `limit`: what is left but the reserve, at least 1 ms (a
// lock wait of 0 is no limit at all on PostgreSQL).
std::chrono::milliseconds LockWait(std::chrono::milliseconds left, std::chrono::milliseconds limit);
std::chrono::milliseconds LockWait(const Deadline& deadline);

}  // namespace orvantis
