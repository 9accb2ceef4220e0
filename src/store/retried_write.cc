// SPDX-License-Identifier: MIT
#include "store/retried_write.h"

namespace orvantis {

bool RetriedWriteCursor::Retried(const std::function<bool()>& attempt) {
  return TryUntilDeadline(deadline_, [&] {
    try {
      bool result = false;
      RunStep([&] { result = attempt(); });
      return result;
    } catch (...) {
      RollBack();
      throw;
    }
  });
}

bool RetriedWriteCursor::BeginAppendIfEmpty() {
  ForgetWrite();
  return Retried([&] { return StartWrite(); });
}

void RetriedWriteCursor::Append(std::size_t field, const Binary16& guid) {
  pending_ = std::make_pair(field, guid);
  if (lost_insert_) return;  // the commit starts the write again
  try {
    RunStep([&] { Insert(*pending_); });
  } catch (const PassingFailure& passing) {
    RollBack();
    lost_insert_ = passing.Message();
  }
}

// The first attempt finishes the transaction that Append() began; where its
// insert collided, that collision is the first attempt's failure, so that the
// next attempt starts after a pause, as after any other.
bool RetriedWriteCursor::Commit() {
  if (!pending_) throw EDatabaseError("Dataset not in edit or insert mode");
  const NewRecord record = *pending_;
  std::optional<std::string> lost = std::exchange(lost_insert_, std::nullopt);
  bool inserted = !lost;
  bool stored = Retried([&] {
    if (lost) throw PassingFailure(*std::exchange(lost, std::nullopt));
    if (!std::exchange(inserted, false)) {
      if (!StartWrite()) return false;
      Insert(record);
    }
    FinishWrite(record);
    return true;
  });
  pending_.reset();
  return stored;
}

void RetriedWriteCursor::ForgetWrite() {
  pending_.reset();
  lost_insert_.reset();
}

}  // namespace orvantis
