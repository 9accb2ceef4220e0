// SPDX-License-Identifier: MIT
#include "store/paradox/file_lock.h"

#include <algorithm>
#include <thread>

#include "runtime/exception.h"

namespace orvantis::paradox {

void FileLock::Acquire(int fd, LockKind kind, const std::string& path) {
  Release();
  // Asked again and again rather than waited for: a lock that another
  // program holds longer than any first write takes is reported.
  auto deadline = std::chrono::steady_clock::now() + kLockTimeout;
  std::chrono::milliseconds pause{1};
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
    if (std::chrono::steady_clock::now() >= deadline) {
      throw EWaitEnded("Table " + path + " is locked by another program");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds{100});
  }
}

void FileLock::Release() {
  // Closing the file would release the lock as well; an error here leaves
  // nothing held that matters.
  if (fd_ >= 0) Unlock(fd_);
  fd_ = -1;
}

}  // namespace orvantis::paradox
