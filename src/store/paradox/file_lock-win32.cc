// SPDX-License-Identifier: MIT
#include <io.h>
#include <windows.h>

#include <cstdint>

#include "runtime/system_error.h"
#include "store/paradox/file_lock.h"

namespace orvantis::paradox {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Windows enforces a locked range against every program's reads and writes,
// so the lock takes one byte far past the end of any table file (where SQLite
// places its lock bytes too): other programs keep reading the table while a
// first write holds it. Earlier builds locked the whole file, which covers
// this byte too, so they and this build still keep each other out.
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 30;
constexpr DWORD kLockLength = 1;

OVERLAPPED AtLockByte() {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(kLockOffset);
  at.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
  return at;
}

}  // namespace

FileLock::Attempt FileLock::TryLock(int fd, LockKind kind, std::string* why) {
  OVERLAPPED at = AtLockByte();
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (kind == LockKind::kExclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  if (LockFileEx(HandleOf(fd), flags, 0, kLockLength, 0, &at)) return Attempt::kLocked;
  DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION) return Attempt::kBusy;
  *why = SystemErrorText(static_cast<int>(error));
  return Attempt::kFailed;
}

void FileLock::Unlock(int fd) {
  OVERLAPPED at = AtLockByte();
  UnlockFileEx(HandleOf(fd), 0, kLockLength, 0, &at);
}

}  // namespace orvantis::paradox
