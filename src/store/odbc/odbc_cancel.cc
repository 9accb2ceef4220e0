// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_cancel.h"

#include <system_error>

namespace orvantis::odbc {

CancelAt::CancelAt(const Statement& statement, Deadline::Clock::time_point when)
    : statement_(statement.get()), when_(when) {
  try {
    thread_ = std::thread([this] { Wait(); });
  } catch (const std::system_error&) {
    // No thread: the statement runs as long as the driver lets it.
  }
}

CancelAt::~CancelAt() {
  try {
    Finish();
  } catch (const std::system_error&) {
    // A thread that cannot be joined is left to the end of the process.
  }
}

// The cancel is sent with the lock held, so that Finish() returns only once it
// has come back: the statement's handle may go right after.
void CancelAt::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (finished_signal_.wait_until(lock, when_, [this] { return finished_; })) return;
  cancelled_ = SQL_SUCCEEDED(SQLCancel(statement_));
}

bool CancelAt::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  finished_signal_.notify_all();
  if (thread_.joinable()) thread_.join();
  return cancelled_;
}

}  // namespace orvantis::odbc
