#include <io.h>
#include <windows.h>

#include "runtime/exception.h"
#include "runtime/system_error.h"
#include "store/paradox/file_lock.h"

namespace orvantis::paradox {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The whole file: every byte that any offset can reach.
constexpr DWORD kAllLow = MAXDWORD;
constexpr DWORD kAllHigh = MAXDWORD;

}  // namespace

// Waits as flock does, without a time limit of its own.
void FileLock::Acquire(int fd, LockKind kind, const std::string& path) {
  Release();
  OVERLAPPED from_start = {};
  DWORD flags = kind == LockKind::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (!LockFileEx(HandleOf(fd), flags, 0, kAllLow, kAllHigh, &from_start)) {
    throw EDBEngineError("Cannot lock table " + path + ": " +
                         SystemErrorText(static_cast<int>(GetLastError())));
  }
  fd_ = fd;
}

void FileLock::Release() {
  // Closing the file would release the lock as well; an error here leaves
  // nothing held that matters.
  if (fd_ >= 0) {
    OVERLAPPED from_start = {};
    UnlockFileEx(HandleOf(fd_), 0, kAllLow, kAllHigh, &from_start);
  }
  fd_ = -1;
}

}  // namespace orvantis::paradox
