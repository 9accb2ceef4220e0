// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "runtime/system_error.h"
#include "runtime/wide_text.h"
#include "store/paradox/table_io.h"

namespace orvantis::paradox {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A C stream in binary mode over a system handle; the handle is closed when
// the stream cannot be made. The system's last error says why.
FILE* StreamOf(HANDLE handle, int flags, const char* mode) {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  FILE* stream = _fdopen(fd, mode);
  if (stream == nullptr) {
    _close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return stream;
}

// Other programs may read, write and delete the file meanwhile, as on POSIX
// systems: our own runs keep each other out with the file lock.
HANDLE OpenShared(const std::string& path, DWORD access) {
  return CreateFileW(WideText(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

FILE* OpenTableStream(const std::string& path, bool* read_only) {
  *read_only = false;
  HANDLE handle = OpenShared(path, GENERIC_READ | GENERIC_WRITE);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    *read_only = true;
    handle = OpenShared(path, GENERIC_READ);
  }
  return *read_only ? StreamOf(handle, _O_RDONLY, "rb") : StreamOf(handle, 0, "r+b");
}

// The C run time's tmpfile() makes its file in the drive's root, where users
// may not write: the user's temporary folder instead, deleted on close.
FILE* OpenScratchStream() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return nullptr;
  if (GetTempFileNameW(folder, L"orv", 0, name) == 0) return nullptr;
  HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    DeleteFileW(name);
    SetLastError(error);
    return nullptr;
  }
  return StreamOf(handle, 0, "w+b");
}

bool FileSizeOf(int fd, std::uint64_t* size) {
  LARGE_INTEGER got;
  if (!GetFileSizeEx(HandleOf(fd), &got)) return false;
  *size = static_cast<std::uint64_t>(got.QuadPart);
  return true;
}

// An offset in OVERLAPPED moves the handle's position as well: the stream sets
// its own before each of its reads and writes.
long long ReadAt(int fd, std::uint8_t* out, std::size_t size, std::uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  if (!ReadFile(HandleOf(fd), out, static_cast<DWORD>(size), &n, &at)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return n;
}

long long WriteAt(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  if (!WriteFile(HandleOf(fd), data, static_cast<DWORD>(size), &n, &at)) return -1;
  return n;
}

bool SyncFile(int fd) { return FlushFileBuffers(HandleOf(fd)) != 0; }

std::string LastIoFailure() { return SystemErrorText(static_cast<int>(GetLastError())); }

}  // namespace orvantis::paradox
