#include "store/paradox/file_lock.h"

#include <errno.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>

#include <algorithm>
#include <chrono>

#include "runtime/exception.h"

namespace orvantis::paradox {

namespace {

void Pause(std::chrono::milliseconds wait) {
  timespec left = {static_cast<time_t>(wait.count() / 1000),
                   static_cast<long>(wait.count() % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

void FileLock::Acquire(int fd, int kind, const std::string& path) {
  Release();
  // Asked again and again rather than waited for: a lock that another
  // program holds longer than any first write takes is reported.
  auto deadline = std::chrono::steady_clock::now() + kLockTimeout;
  std::chrono::milliseconds wait{1};
  while (flock(fd, kind | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      throw EDBEngineError("Cannot lock table " + path + ": " + strerror(errno));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      throw EDBEngineError("Table " + path + " is locked by another program");
    }
    Pause(wait);
    wait = std::min(wait * 2, std::chrono::milliseconds{100});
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
