// SPDX-License-Identifier: MIT
// Waiting for the server's answer within the run's deadline. libpq's own calls
// wait without limit (for an answer, for a cancel request, for the answer to a
// statement sent while the connection was still busy); these never do. A
// connection whose answer did not come in time is left busy: it is never used
// again, and closing it ends the session on the server.
#pragma once

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "store/deadline.h"
#include "store/postgresql/postgresql_result.h"
#include "store/retry.h"

namespace orvantis::postgresql {

// How long a wait lasts before it is told (Deadline::Waiting tells none that is
// shorter): a wait that ends sooner leaves the screen as it was.
inline constexpr std::chrono::seconds kWaitShownAfter{1};

// The start of a wait that began at `start` and has been waited for until
// kWaitShownAfter, as Deadline::Waiting takes it: a poll that counts its time
// in whole milliseconds may end a little before that.
inline Deadline::Clock::time_point WaitedSince(Deadline::Clock::time_point start) {
  return std::min(start, Deadline::Clock::now() - kWaitShownAfter);
}

// Waits until the answer to what was sent is complete, or the connection is
// lost (PQgetResult then says so). False when `until` came first.
bool AwaitAnswer(PGconn* connection, Deadline::Clock::time_point until);

// The next result of what was sent, or null after the last; fails when it has
// not come by the deadline. A statement whose answer has not come shortly
// before the deadline is cancelled: where the server then answers that it
// cancelled it, the failure is AnswerCancelled, and the session can take
// another statement.
ResultHandle NextResult(PGconn* connection, const Deadline& deadline);

// A statement that waited until shortly before the deadline (most often for a
// lock that another session holds on the table), which the run cancelled.
class AnswerCancelled : public DeadlinePassed {
 public:
  using DeadlinePassed::DeadlinePassed;
};

// The last result of what was sent, once the answer is complete. Fails when
// the connection gives none.
ResultHandle LastResult(PGconn* connection);

// The failure of a wait that reached the deadline.
[[noreturn]] void FailAtDeadline(const Deadline& deadline);

// Asks the server to cancel what the connection runs, and waits for the
// request to be taken no longer than `bound`: libpq's cancel request opens a
// connection of its own and waits for the server to close it, without limit.
// Where it has not been taken in time it is left to finish on its own.
void CancelWithin(PGconn* connection, std::chrono::milliseconds bound);

// Whether the connection can take another statement: not busy with one whose
// answer did not come, and not lost.
bool Usable(PGconn* connection);

// The warnings that the server sends while it runs one statement. A commit
// that the server answers with a warning was committed on this server but not
// confirmed the way the transaction asked: the server ends a wait for its
// synchronous standbys that way when the wait is cancelled ("committed
// locally, but might not have been replicated"). The severity is matched in
// its untranslated form, so that the server's language does not matter.
class Warnings {
 public:
  explicit Warnings(PGconn* connection);
  ~Warnings();
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;

  const std::string& text() const { return text_; }

 private:
  static void Receive(void* self, const PGresult* notice) noexcept;

  PGconn* connection_;
  // libpq's own receiver, which hands notices to the notice processor and
  // takes no argument.
  PQnoticeReceiver previous_;
  std::string text_;
};

}  // namespace orvantis::postgresql
