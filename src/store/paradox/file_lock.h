// SPDX-License-Identifier: MIT
// A lock on an open file, shared or exclusive, held by this object and
// released when it ends: flock on POSIX systems, LockFileEx on one byte past
// the end of any table file on Windows. It keeps our own runs apart; other
// programs are not stopped from reading or writing. The lock belongs to the open file itself, so
// that closing another descriptor of the same file keeps it.
#pragma once

#include <string>

#include "store/deadline.h"

namespace orvantis::paradox {

enum class LockKind { kShared, kExclusive };

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  // Waits for the lock on `fd` (a C stream's descriptor) within the run's
  // `deadline`; a failure names `path`, and says so when another program
  // holds the lock.
  void Acquire(int fd, LockKind kind, const std::string& path, const Deadline& deadline);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  enum class Attempt { kLocked, kBusy, kFailed };
  // The system's part: one try that does not wait, and the unlock.
  static Attempt TryLock(int fd, LockKind kind, std::string* why);
  static void Unlock(int fd);

  int fd_ = -1;
};

}  // namespace orvantis::paradox
