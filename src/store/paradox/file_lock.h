// A lock on a whole open file, shared or exclusive, held by this object and
// released when it ends: flock on POSIX systems, LockFileEx on Windows. It
// keeps our own runs apart; other programs are not stopped from reading or
// writing. The lock belongs to the open file itself, so that closing another
// descriptor of the same file keeps it.
#pragma once

#include <string>

namespace orvantis::paradox {

enum class LockKind { kShared, kExclusive };

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  // Waits for the lock on `fd` (a C stream's descriptor); a failure names
  // `path`.
  void Acquire(int fd, LockKind kind, const std::string& path);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace orvantis::paradox
