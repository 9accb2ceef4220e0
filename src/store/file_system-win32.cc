// SPDX-License-Identifier: MIT
#include <windows.h>

#include <memory>

#include "runtime/system_error.h"
#include "runtime/wide_text.h"
#include "store/file_system.h"

namespace orvantis {

namespace {

// Must follow the failed call directly, as a later system call may replace the last error.
std::string LastErrorText() { return SystemErrorText(static_cast<int>(GetLastError())); }

// A missing folder on the way to the file counts as absence, just like the missing file itself.
bool IsAbsence(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// One open file, closed when it goes.
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Opened for reading only, letting other programs read, write and delete it
// meanwhile, as POSIX files are.
Handle OpenForReading(const std::string& path) {
  HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, which is not null. Turning it into null
  // lets callers test the Handle and keeps CloseHandle from being called on it.
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Reads up to `size` bytes; false on a failure of the system.
bool ReadUpTo(HANDLE handle, std::uint8_t* data, std::size_t size, std::size_t* got) {
  *got = 0;
  // One ReadFile may deliver less than was asked for, so the loop goes on until the buffer is full
  // or the file ends. After a success, `*got` below `size` therefore means the end of the file.
  while (*got < size) {
    DWORD n = 0;
    if (!ReadFile(handle, data + *got, static_cast<DWORD>(size - *got), &n, nullptr)) return false;
    // A read that succeeds with no bytes marks the end.
    if (n == 0) break;
    *got += n;
  }
  return true;
}

}  // namespace

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A drive's root ("C:\", "C:/") or a share ("\\server\share"); a path that
// starts with one separator is relative to the current drive and is taken as
// absolute as well, as the system's users read it.
bool IsAbsolutePath(const std::string& path) {
  if (!path.empty() && IsSeparator(path[0])) return true;
  // The length test guards the index 2. "C:\data" passes; "C:data" is relative to the current
  // directory of that drive and does not, nor does "C:" alone.
  return path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
}

std::optional<PathKind> KindOf(const std::string& path, std::string* why) {
  DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::kDirectory : PathKind::kFile;
  }
  // Errors other than absence, such as a denied access, are passed on as a reason and not reported
  // as a missing file.
  if (IsAbsence(GetLastError())) return PathKind::kMissing;
  *why = LastErrorText();
  return std::nullopt;
}

std::string WhyNoReadableDirectory(const std::string& path) {
  std::string why;
  std::optional<PathKind> kind = KindOf(path, &why);
  if (!kind) return why;
  // KindOf gives no reason for a missing path, so the system's text for that error is used.
  if (*kind == PathKind::kMissing) return SystemErrorText(ERROR_PATH_NOT_FOUND);
  if (*kind != PathKind::kDirectory) return "not a directory";
  // The attributes do not show whether the directory may be listed, so it is listed once and the
  // names are dropped.
  if (!DirectoryNames(path, &why)) return why;
  return "";
}

std::optional<std::vector<std::string>> DirectoryNames(const std::string& path, std::string* why) {
  WIN32_FIND_DATAW found;
  // The pattern asks for the entries inside the directory; the bare path would find only the
  // directory itself.
  HANDLE search = FindFirstFileW(WideText(JoinPath(path, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    *why = LastErrorText();
    return std::nullopt;
  }
  std::vector<std::string> names;
  // The search already holds its first entry when it opens, so that entry is handled before the
  // next is asked for.
  do {
    std::string name = NarrowText(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  // Saved before FindClose(), which may replace the last error.
  DWORD error = GetLastError();
  FindClose(search);
  // Running out of files is the normal end. With any other error the list is incomplete and is not
  // returned.
  if (error != ERROR_NO_MORE_FILES) {
    *why = SystemErrorText(static_cast<int>(error));
    return std::nullopt;
  }
  return names;
}

// `*opening` is true only when the file could not be opened; a failure while reading leaves it
// false.
std::optional<FileHead> ReadFileHead(const std::string& path, std::size_t size, std::string* why,
                                     bool* opening) {
  Handle file = OpenForReading(path);
  *opening = !file;
  if (!file) {
    *why = LastErrorText();
    return std::nullopt;
  }
  FileHead head;
  head.bytes.resize(size);
  std::size_t got = 0;
  if (!ReadUpTo(file.get(), head.bytes.data(), size, &got)) {
    *why = LastErrorText();
    return std::nullopt;
  }
  // Cuts the buffer to what was read: asked for 16, a file of 5 bytes gives 5.
  head.bytes.resize(got);
  LARGE_INTEGER file_size;
  // A size that the system does not tell is given as 0, and the bytes already read are still
  // returned.
  head.size =
      GetFileSizeEx(file.get(), &file_size) ? static_cast<std::uint64_t>(file_size.QuadPart) : 0;
  return head;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t max_size,
                                         bool* missing, std::string* why) {
  Handle file = OpenForReading(path);
  *missing = false;
  if (!file) {
    *missing = IsAbsence(GetLastError());
    *why = LastErrorText();
    return std::nullopt;
  }
  std::string text;
  std::uint8_t buffer[4096];
  for (;;) {
    std::size_t got = 0;
    if (!ReadUpTo(file.get(), buffer, sizeof buffer, &got)) {
      *why = LastErrorText();
      return std::nullopt;
    }
    // Checked before appending, so the text never grows past the limit. With a limit of 10000, two
    // full blocks make 8192 and a third would make 12288, which is refused.
    if (text.size() + got > max_size) {
      *why = "it holds more than " + std::to_string(max_size) + " bytes";
      return std::nullopt;
    }
    text.append(reinterpret_cast<const char*>(buffer), got);
    // ReadUpTo fills the buffer unless the file ends, so a short block is the last. A file of
    // exactly 4096 bytes takes a second round, which reads 0.
    if (got < sizeof buffer) return text;
  }
}

}  // namespace orvantis
