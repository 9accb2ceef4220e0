// SPDX-License-Identifier: MIT
// The first write of an empty table where the guard is a transaction that
// another program's can end in a conflict (a serializable transaction on a
// server). The whole write runs at the commit: it begins, looks again, inserts,
// reads the record back and commits, so that runs that start together on an
// empty table store one record between them. The loser of a collision rolls
// back, pauses and starts again (store/retry.h: within the run's deadline),
// and then finds the winner's record. An engine says how to begin, insert,
// finish and roll back, and throws `WriteConflict` for a collision.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "runtime/exception.h"
#include "store/deadline.h"
#include "store/engine.h"
#include "store/retry.h"

namespace orvantis {

class RetriedWriteCursor : public Cursor {
 public:
  // `deadline` bounds the write's attempts; it must outlive the cursor.
  explicit RetriedWriteCursor(const Deadline& deadline) : deadline_(deadline) {}

  // Nothing is held until the commit, which looks again.
  bool BeginAppendIfEmpty() final;
  void Append(std::size_t field, const Binary16& guid) final;
  bool Commit() final;

 protected:
  // The field and the GUID of the record being written.
  using NewRecord = std::pair<std::size_t, Binary16>;

  const Deadline& deadline() const { return deadline_; }

  // Begins the transaction and looks again. False, with nothing held, when a
  // record is there by now (it is then the current record).
  virtual bool StartWrite() = 0;
  virtual void Insert(const NewRecord& record) = 0;
  // Reads the record back and commits only what reads back as written.
  virtual void FinishWrite(const NewRecord& record) = 0;
  // Drops the transaction, if one is open; never throws.
  virtual void RollBack() = 0;
  // Runs one attempt of the write: where the engine turns its own failures
  // into the layer's (a `WriteConflict` among them).
  virtual bool RunAttempt(const std::function<bool()>& attempt) { return attempt(); }

  // For Close(): no write is pending any more.
  void ForgetWrite() { pending_.reset(); }

 private:
  const Deadline& deadline_;
  std::optional<NewRecord> pending_;
};

}  // namespace orvantis
