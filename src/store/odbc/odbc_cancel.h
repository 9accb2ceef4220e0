// SPDX-License-Identifier: MIT
// A statement cancelled from a thread of its own at a time point, unless it
// has ended by then: where neither the driver nor the server bounds a wait
// (a commit waiting for synchronous standbys), ODBC's SQLCancel, called from
// another thread while the statement runs, is what ends it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "store/deadline.h"
#include "store/odbc/odbc_handles.h"

namespace orvantis::odbc {

class CancelAt {
 public:
  // Cancels `statement`, which must outlive this, at `when`.
  CancelAt(const Statement& statement, Deadline::Clock::time_point when);
  ~CancelAt();
  CancelAt(const CancelAt&) = delete;
  CancelAt& operator=(const CancelAt&) = delete;

  // Called once the statement has ended: no cancel comes after it, and one
  // under way has returned. Whether the statement was cancelled.
  bool Finish();

 private:
  void Wait();

  SQLHSTMT statement_;
  Deadline::Clock::time_point when_;
  std::mutex mutex_;
  std::condition_variable finished_signal_;
  bool finished_ = false;
  bool cancelled_ = false;
  std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace orvantis::odbc
