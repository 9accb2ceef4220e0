// SPDX-License-Identifier: MIT
// A session that the server ended or that was lost (a cluster changing
// hands) is opened again, and the step that failed runs again on it, within
// the run's deadline: the step's failure that passes (store/retry.h) is what
// says that the session is gone.
#pragma once

#include "store/deadline.h"
#include "store/retry.h"

namespace orvantis {

// Runs `step` until it returns; before each attempt, a session that `lost()`
// finds gone is replaced by `reconnect()`.
template <typename Lost, typename Reconnect, typename Operation>
auto Reconnecting(const Deadline& deadline, Lost&& lost, Reconnect&& reconnect,
                  Operation&& operation) {
  return TryUntilDeadline(
      deadline,
      [&] {
        if (lost()) reconnect();
        return operation();
      },
      [] {}, "the table to be read");
}

}  // namespace orvantis
