// SPDX-License-Identifier: MIT
#include "store/paradox/file_lock.h"

#include "runtime/exception.h"
#include "store/file_lock_wait.h"

namespace orvantis::paradox {

void FileLock::Acquire(int fd, LockKind kind, const std::string& path, const Deadline& deadline) {
  Release();
  FileLockWait wait(deadline);
  for (;;) {
    std::string why;
    switch (TryLock(fd, kind, &why)) {
      case Attempt::kLocked:
        fd_ = fd;
        return;
      case Attempt::kFailed:
        throw EDBEngineError("Cannot lock table " + path + ": " + why);
      case Attempt::kBusy:
        break;
    }
    if (!wait.Pause()) throw LockedPastDeadline(path, deadline);
  }
}

void FileLock::Release() {
  // Closing the file would release the lock as well; an error here leaves
  // nothing held that matters.
  if (fd_ >= 0) Unlock(fd_);
  fd_ = -1;
}

}  // namespace orvantis::paradox
