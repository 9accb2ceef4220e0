// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_answer.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "runtime/exception.h"
#include "store/retry.h"
#include "store/server/run_deadline.h"
#include "store/server/server_text.h"

namespace orvantis::postgresql {

namespace {

constexpr const char* kQueryCancelled = "57014";

// libpq gives null for a field that the notice lacks; as an empty string it can be joined and
// tested with empty() in Receive.
std::string Field(const PGresult* notice, int field) {
  const char* value = PQresultErrorField(notice, field);
  return value != nullptr ? value : "";
}

// A cancel request on a thread of its own, which the run stops waiting for at
// its bound. The request owns what it uses, so that it may outlive the wait.
struct CancelRequest {
  std::unique_ptr<PGcancel, void (*)(PGcancel*)> cancel{nullptr, PQfreeCancel};
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;

  void Send() {
    char why[256];
    // This can block for long, so the mutex is taken only afterwards. The result is not looked at:
    // done means that the attempt has ended, not that the server cancelled anything.
    PQcancel(cancel.get(), why, sizeof why);
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    done_signal.notify_all();
  }
};

// Reads what is left of the answer after the statement was cancelled: in
// pipeline mode up to the sync point, whose results the server sends at once
// after a failure, and pipeline mode is left; the session can then take
// another statement.
void ReadToTheEnd(PGconn* connection, const Deadline& deadline) {
  const bool pipeline = PQpipelineStatus(connection) != PQ_PIPELINE_OFF;
  for (;;) {
    if (!AwaitAnswer(connection, deadline.at())) FailAtDeadline(deadline);
    ResultHandle result(PQgetResult(connection));
    if (PQstatus(connection) != CONNECTION_OK) return;
    if (pipeline ? result && PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC : !result) break;
  }
  if (pipeline) PQexitPipelineMode(connection);
}

// The wait for a statement's answer near the deadline: it is cancelled, and
// its answer waited for until the deadline. An answer that came all the same
// is taken.
ResultHandle Cancelled(PGconn* connection, const Deadline& deadline,
                       std::chrono::milliseconds bound) {
  CancelWithin(connection, bound);
  if (!AwaitAnswer(connection, deadline.at())) FailAtDeadline(deadline);
  ResultHandle result(PQgetResult(connection));
  if (!result || SqlState(result.get()) != kQueryCancelled) return result;
  ReadToTheEnd(connection, deadline);
  throw AnswerCancelled("The database server did not answer within " + deadline.LimitText());
}

}  // namespace

bool AwaitAnswer(PGconn* connection, Deadline::Clock::time_point until) {
  for (;;) {
    if (PQconsumeInput(connection) != 1) return true;  // lost: PQgetResult says so
    if (PQisBusy(connection) == 0) return true;
    // Rounded down to whole milliseconds, with one added back for poll: with 250.7 ms left it
    // sleeps up to 251 ms and does not wake just short of the bound. After a timeout or a signal
    // the loop works out the time left again.
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Deadline::Clock::now());
    if (left.count() <= 0) return false;
    pollfd socket = {PQsocket(connection), POLLIN, 0};
    if (poll(&socket, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) return true;
  }
}

ResultHandle NextResult(PGconn* connection, const Deadline& deadline) {
  const auto start = Deadline::Clock::now();
  // A statement still waiting this close to the deadline is cancelled, so that
  // the session is free to ask who holds the table; one sent later (that
  // question) only waits.
  const auto reserve = CancelReserve(deadline);
  const auto cancel_at = deadline.at() - reserve / 2;
  const bool may_cancel = start < cancel_at;
  const auto until = may_cancel ? cancel_at : deadline.at();
  if (!AwaitAnswer(connection, std::min(until, start + kWaitShownAfter))) {
    // The server answers at once but for a lock that another session holds
    // (or a load that stalls it): the wait is told, and lasts to the deadline.
    WaitSaid said(deadline);
    deadline.Waiting("an answer (another session may hold a lock on the table)",
                     WaitedSince(start));
    if (!AwaitAnswer(connection, until)) {
      if (!may_cancel) FailAtDeadline(deadline);
      return Cancelled(connection, deadline, reserve / 4);
    }
  }
  return ResultHandle(PQgetResult(connection));
}

ResultHandle LastResult(PGconn* connection) {
  // PQgetResult waits without limit, so AwaitAnswer has to have returned true before this is
  // called. Reading on to the null ends the answer and lets the connection take another statement.
  ResultHandle last;
  while (ResultHandle next{PQgetResult(connection)}) last = std::move(next);
  if (!last) FailWithConnection(connection);
  return last;
}

void FailAtDeadline(const Deadline& deadline) {
  throw DeadlinePassed("The database server did not answer within " + deadline.LimitText());
}

void CancelWithin(PGconn* connection, std::chrono::milliseconds bound) {
  auto request = std::make_shared<CancelRequest>();
  request->cancel.reset(PQgetCancel(connection));
  if (!request->cancel) return;
  try {
    // The thread's copy of the shared pointer keeps the request alive after this function returns.
    // A PGcancel is separate from the connection, which the thread therefore does not touch.
    std::thread([request] { request->Send(); }).detach();
  } catch (const std::system_error&) {
    return;  // no thread: the wait for the answer ends the run
  }
  std::unique_lock<std::mutex> lock(request->mutex);
  // The predicate also covers a Send that finished before this wait began.
  request->done_signal.wait_for(lock, bound, [&] { return request->done; });
}

bool Usable(PGconn* connection) {
  if (PQstatus(connection) != CONNECTION_OK) return false;
  PGTransactionStatusType status = PQtransactionStatus(connection);
  // A failed transaction block (PQTRANS_INERROR) counts as usable, since it still takes a
  // ROLLBACK.
  return status != PQTRANS_ACTIVE && status != PQTRANS_UNKNOWN;
}

Warnings::Warnings(PGconn* connection)
    : connection_(connection), previous_(PQsetNoticeReceiver(connection, Receive, this)) {}

Warnings::~Warnings() { PQsetNoticeReceiver(connection_, previous_, nullptr); }

// Called by libpq: must not throw.
void Warnings::Receive(void* self, const PGresult* notice) noexcept {
  auto* warnings = static_cast<Warnings*>(self);
  const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
  if (severity == nullptr) severity = PQresultErrorField(notice, PG_DIAG_SEVERITY);
  if (severity == nullptr || std::strcmp(severity, "WARNING") != 0) return;
  try {
    std::string text = Field(notice, PG_DIAG_MESSAGE_PRIMARY);
    std::string detail = Field(notice, PG_DIAG_MESSAGE_DETAIL);
    if (!detail.empty()) text += (text.empty() ? "" : ". ") + detail;
    warnings->text_ += (warnings->text_.empty() ? "" : ". ") + WithoutFullStops(std::move(text));
  } catch (...) {
    warnings->text_ = "The database server warned at the commit";
  }
}

}  // namespace orvantis::postgresql
