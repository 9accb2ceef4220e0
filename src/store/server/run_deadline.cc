// SPDX-License-Identifier: MIT
#include "store/server/run_deadline.h"

#include <algorithm>

namespace orvantis {

// Splits a run's one time limit into shares: the overloads that take a Deadline pass its figures
// to those on plain milliseconds, which hold the arithmetic.
Deadline RunDeadline(const DataSource& source, const EngineServices& services) {
  Deadline deadline(source.deadline);
  deadline.TellWaitsTo(services.prompts);
  return deadline;
}

std::chrono::milliseconds CancelReserve(std::chrono::milliseconds limit) {
  // The cap takes over above a limit of 10 s.
  return std::min(limit / 5, std::chrono::milliseconds(2000));
}

std::chrono::milliseconds CancelReserve(const Deadline& deadline) {
  return CancelReserve(deadline.limit());
}

std::chrono::milliseconds LockWait(std::chrono::milliseconds left,
                                   std::chrono::milliseconds limit) {
  // The reserve follows the whole limit, so the difference can fall below zero.
  return std::max(left - CancelReserve(limit), std::chrono::milliseconds(1));
}

std::chrono::milliseconds LockWait(const Deadline& deadline) {
  return LockWait(deadline.Left(), deadline.limit());
}

}  // namespace orvantis
