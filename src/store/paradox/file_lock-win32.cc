// SPDX-License-Identifier: MIT
#include <io.h>
#include <windows.h>

#include "runtime/system_error.h"
#include "store/paradox/file_lock.h"

namespace orvantis::paradox {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The whole file: every byte that any offset can reach.
constexpr DWORD kAllLow = MAXDWORD;
constexpr DWORD kAllHigh = MAXDWORD;

}  // namespace

FileLock::Attempt FileLock::TryLock(int fd, LockKind kind, std::string* why) {
  OVERLAPPED from_start = {};
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (kind == LockKind::kExclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  if (LockFileEx(HandleOf(fd), flags, 0, kAllLow, kAllHigh, &from_start)) return Attempt::kLocked;
  DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION) return Attempt::kBusy;
  *why = SystemErrorText(static_cast<int>(error));
  return Attempt::kFailed;
}

void FileLock::Unlock(int fd) {
  OVERLAPPED from_start = {};
  UnlockFileEx(HandleOf(fd), 0, kAllLow, kAllHigh, &from_start);
}

}  // namespace orvantis::paradox
