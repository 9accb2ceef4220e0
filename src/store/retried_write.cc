// SPDX-License-Identifier: MIT
#include "store/retried_write.h"

namespace orvantis {

bool RetriedWriteCursor::BeginAppendIfEmpty() {
  pending_.reset();
  return IsEmpty();
}

void RetriedWriteCursor::Append(std::size_t field, const Binary16& guid) {
  pending_ = std::make_pair(field, guid);
}

// Each attempt is the whole write; every failure rolls back, and only a
// failure that passes (a collision, a lost session) lets another attempt
// start, after a pause.
bool RetriedWriteCursor::Commit() {
  if (!pending_) throw EDBEngineError("No record was appended to commit");
  const NewRecord record = *std::exchange(pending_, std::nullopt);
  return TryUntilDeadline(
      deadline_,
      [&] {
        try {
          return RunAttempt([&] {
            if (!StartWrite()) return false;
            Insert(record);
            FinishWrite(record);
            return true;
          });
        } catch (...) {
          RollBack();
          throw;
        }
      },
      [] {}, "the first record to be stored");
}

}  // namespace orvantis
