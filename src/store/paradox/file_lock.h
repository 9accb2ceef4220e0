// An advisory lock on a whole open file (flock), shared or exclusive, held by
// this object and released when it ends. Locks of this kind belong to the open
// file itself, so that closing another descriptor of the same file keeps them.
#pragma once

#include <string>

namespace orvantis::paradox {

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  // Waits for the lock on `fd` (LOCK_SH or LOCK_EX); a failure names `path`.
  void Acquire(int fd, int kind, const std::string& path);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace orvantis::paradox
