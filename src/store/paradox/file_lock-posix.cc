// SPDX-License-Identifier: MIT
#include <errno.h>
#include <string.h>
#include <sys/file.h>

#include "store/paradox/file_lock.h"

namespace orvantis::paradox {

FileLock::Attempt FileLock::TryLock(int fd, LockKind kind, std::string* why) {
  // LOCK_NB makes flock return at once, which leaves the pauses and the time limit to Acquire.
  int operation = (kind == LockKind::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (flock(fd, operation) != 0) {
    // A signal cut the call short, which says nothing about the lock: ask again.
    if (errno == EINTR) continue;
    // `why` stays empty here, as Acquire reads it only after kFailed.
    if (errno == EWOULDBLOCK) return Attempt::kBusy;
    *why = strerror(errno);
    return Attempt::kFailed;
  }
  return Attempt::kLocked;
}

void FileLock::Unlock(int fd) { flock(fd, LOCK_UN); }

}  // namespace orvantis::paradox
