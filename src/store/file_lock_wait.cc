// SPDX-License-Identifier: MIT
#include "store/file_lock_wait.h"

#include <algorithm>

namespace orvantis {

bool FileLockWait::Pause() {
  if (deadline_.Passed()) return false;
  deadline_.Waiting("another program holds a lock on it", since_);
  // Short pauses first: a lock that another run holds for its first write
  // is gone within milliseconds.
  deadline_.clock().Sleep(std::min(pause_, deadline_.Left()));
  pause_ = std::min(pause_ * 2, kLongestPause);
  return true;
}

EWaitEnded LockedPastDeadline(const std::string& path, const Deadline& deadline) {
  return EWaitEnded("Table " + path +
                    " is locked by another program, which did not release it within the "
                    "run's deadline of " +
                    deadline.LimitText());
}

}  // namespace orvantis
