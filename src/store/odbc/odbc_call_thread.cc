// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_call_thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "runtime/exception.h"

namespace orvantis::odbc {

namespace {

// A driver whose own time-out was set from the time left (the SQLite
// driver's busy wait) answers at the deadline itself with what it waited for,
// which says more than the deadline's failure: it gets this moment more.
constexpr std::chrono::milliseconds kOwnAnswerGrace{300};

// A wait is told once it has lasted this long (Deadline::Waiting tells none
// that is shorter): a quick answer leaves the screen as it was.
constexpr std::chrono::seconds kWaitShownAfter{1};

}  // namespace

// One call at a time: the caller hands it over and waits for its result.
struct CallThread::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::function<SQLRETURN()> call;  // the call handed over; empty when none
  bool done = false;
  bool stop = false;
  SQLRETURN result = SQL_ERROR;

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stop || call; });
      if (stop) return;
      // The call, and all that it owns, lives on this thread's stack until
      // it returns, however long after the caller has gone.
      std::function<SQLRETURN()> next = std::move(call);
      call = nullptr;
      lock.unlock();
      SQLRETURN answer = next();
      next = nullptr;
      lock.lock();
      result = answer;
      done = true;
      changed.notify_all();
    }
  }
};

std::string NotAnswered(const std::string& what, const Deadline& deadline) {
  return "The database server did not answer " + what + " within " + deadline.LimitText();
}

std::string AnswerAwaited(const std::string& what) { return "an answer to " + what; }

CallThread::~CallThread() {
  if (!thread_.joinable()) return;
  if (abandoned_) {
    thread_.detach();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->changed.notify_all();
  thread_.join();
}

void CallThread::Start() {
  shared_ = std::make_shared<Shared>();
  try {
    thread_ = std::thread([shared = shared_] { shared->Serve(); });
  } catch (const std::system_error&) {
    // No thread: the calls run on the caller's, as long as the driver lets
    // them.
  }
}

bool CallThread::AwaitAnswer(std::unique_lock<std::mutex>& lock, const Deadline& deadline,
                             const std::string& what) {
  auto done = [this] { return shared_->done; };
  const auto start = Deadline::Clock::now();
  const auto until = deadline.at() + kOwnAnswerGrace;
  const auto tell_at = start + kWaitShownAfter;
  if (tell_at >= until) return shared_->changed.wait_until(lock, until, done);
  if (shared_->changed.wait_until(lock, tell_at, done)) return true;
  WaitSaid said(deadline);
  lock.unlock();
  // The wait has lasted a second by the steady clock, whichever clock the
  // deadline counts on.
  deadline.Waiting(AnswerAwaited(what), std::min(start, deadline.Now() - kWaitShownAfter));
  lock.lock();
  return shared_->changed.wait_until(lock, until, done);
}

SQLRETURN CallThread::Run(std::function<SQLRETURN()> call, const Deadline& deadline,
                          const std::string& what) {
  if (abandoned_) throw EWaitEnded(NotAnswered(what, deadline));
  if (!shared_) Start();
  if (!thread_.joinable()) return call();
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->done = false;
  shared_->call = std::move(call);
  shared_->changed.notify_all();
  if (!AwaitAnswer(lock, deadline, what)) {
    abandoned_ = true;
    throw EWaitEnded(NotAnswered(what, deadline));
  }
  return shared_->result;
}

}  // namespace orvantis::odbc
