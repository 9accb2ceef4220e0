// SPDX-License-Identifier: MIT
#include "store/retried_write.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace orvantis {

namespace {

constexpr long kMaxPauseMs = 500;

}  // namespace

void PauseBeforeRetry(int attempt) {
  long cap = std::min(kMaxPauseMs, 10L << std::min(attempt, 6));
  std::random_device random;
  long ms = 1 + static_cast<long>(random() % static_cast<unsigned long>(cap));
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool RetriedWriteCursor::Retrying(const std::function<bool()>& attempt, bool after_conflict) {
  for (int number = 1;; ++number) {
    if (after_conflict || number > 1) PauseBeforeRetry(number);
    try {
      bool result = false;
      RunStep([&] { result = attempt(); });
      return result;
    } catch (const WriteConflict& conflict) {
      RollBack();
      if (number == kWriteAttempts) throw EDBEngineError(conflict.Message());
    } catch (...) {
      RollBack();
      throw;
    }
  }
}

bool RetriedWriteCursor::BeginAppendIfEmpty() {
  ForgetWrite();
  return Retrying([&] { return StartWrite(); }, false);
}

void RetriedWriteCursor::Append(std::size_t field, const Binary16& guid) {
  pending_ = std::make_pair(field, guid);
  if (conflicted_) return;  // the commit starts the write again
  try {
    RunStep([&] { Insert(*pending_); });
  } catch (const WriteConflict&) {
    RollBack();
    conflicted_ = true;
  }
}

bool RetriedWriteCursor::Commit() {
  if (!pending_) throw EDatabaseError("Dataset not in edit or insert mode");
  const NewRecord record = *pending_;
  if (!conflicted_) {
    try {
      RunStep([&] { FinishWrite(record); });
      pending_.reset();
      return true;
    } catch (const WriteConflict&) {
      RollBack();
    }
  }
  conflicted_ = false;
  bool stored = Retrying(
      [&] {
        if (!StartWrite()) return false;
        Insert(record);
        FinishWrite(record);
        return true;
      },
      true);
  pending_.reset();
  return stored;
}

void RetriedWriteCursor::ForgetWrite() {
  pending_.reset();
  conflicted_ = false;
}

}  // namespace orvantis
