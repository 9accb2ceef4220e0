// SPDX-License-Identifier: MIT
// The first write of an empty table where the guard is a transaction that
// another program's can end in a conflict (a serializable transaction on a
// server): the write looks again before it inserts and reads the record back
// before it commits, so that runs that start together on an empty table store
// one record between them. The loser of a collision rolls back, waits a random
// while and starts again, and then finds the winner's record. An engine says
// how to begin, insert, finish and roll back, and throws `WriteConflict` for a
// collision.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "runtime/exception.h"
#include "store/engine.h"
#include "store/retry.h"

namespace orvantis {

// How many times a write that collided is started in all.
inline constexpr int kWriteAttempts = 12;

// A random wait, longer after each attempt up to a cap, so that runs that
// collided do not collide again in step.
void PauseBeforeRetry(int attempt);

class RetriedWriteCursor : public Cursor {
 public:
  bool BeginAppendIfEmpty() final;
  void Append(std::size_t field, const Binary16& guid) final;
  bool Commit() final;

 protected:
  // The field and the GUID of the record being written.
  using NewRecord = std::pair<std::size_t, Binary16>;

  // Begins the transaction and looks again. False, with nothing held, when a
  // record is there by now (it is then the current record).
  virtual bool StartWrite() = 0;
  virtual void Insert(const NewRecord& record) = 0;
  // Reads the record back and commits only what reads back as written.
  virtual void FinishWrite(const NewRecord& record) = 0;
  // Drops the transaction, if one is open; never throws.
  virtual void RollBack() = 0;
  // Runs one step of the write: where the engine turns its own failures into
  // the layer's (a `WriteConflict` among them).
  virtual void RunStep(const std::function<void()>& step) { step(); }

  // For Close(): no write is pending any more.
  void ForgetWrite();

 private:
  bool Retrying(const std::function<bool()>& attempt, bool after_conflict);

  std::optional<NewRecord> pending_;
  bool conflicted_ = false;
};

}  // namespace orvantis
