// SPDX-License-Identifier: MIT
// A wait for another program's lock on a table file (a SQLite database that a
// transaction holds, a Paradox table under a lock), within the run's
// deadline: the lock is asked for again and again rather than waited for, the
// wait is told once it lasts a second, and a lock held to the deadline ends
// the run with a failure that says what held it and for how long.
#pragma once

#include <chrono>
#include <string>

#include "runtime/exception.h"
#include "store/deadline.h"

namespace orvantis {

class FileLockWait {
 public:
  explicit FileLockWait(const Deadline& deadline) : deadline_(deadline), since_(deadline.Now()) {}
  ~FileLockWait() { deadline_.DoneWaiting(); }
  FileLockWait(const FileLockWait&) = delete;
  FileLockWait& operator=(const FileLockWait&) = delete;

  // After a try that found the lock held: tells the wait once it is a second
  // old, and sleeps before the next try, never past the deadline. False when
  // the deadline has come: there is no time for another try.
  bool Pause();

 private:
  static constexpr std::chrono::milliseconds kLongestPause{100};

  const Deadline& deadline_;
  Deadline::Clock::time_point since_;
  std::chrono::milliseconds pause_{1};
};

// The failure of a run whose deadline ended its wait for the lock that
// another program holds on the table file `path`.
EWaitEnded LockedPastDeadline(const std::string& path, const Deadline& deadline);

}  // namespace orvantis
