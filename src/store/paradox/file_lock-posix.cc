#include "store/paradox/file_lock.h"

#include <errno.h>
#include <string.h>
#include <sys/file.h>

#include "runtime/exception.h"

namespace orvantis::paradox {

void FileLock::Acquire(int fd, LockKind kind, const std::string& path) {
  Release();
  while (flock(fd, kind == LockKind::kExclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno == EINTR) continue;
    throw EDBEngineError("Cannot lock table " + path + ": " + strerror(errno));
  }
  fd_ = fd;
}

void FileLock::Release() {
  // Closing the file would release the lock as well; an error here leaves
  // nothing held that matters.
  if (fd_ >= 0) flock(fd_, LOCK_UN);
  fd_ = -1;
}

}  // namespace orvantis::paradox
