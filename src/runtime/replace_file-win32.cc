// SPDX-License-Identifier: MIT
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "runtime/exception.h"
#include "runtime/filled_text.h"
#include "runtime/replace_file.h"
#include "runtime/system_error.h"
#include "runtime/system_stream.h"
#include "runtime/wide_text.h"

namespace orvantis {

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};

[[noreturn]] void Fail(const std::string& path, const std::string& step, DWORD error) {
  throw Exception("Cannot replace " + path + " (" + step +
                  "): " + SystemErrorText(static_cast<int>(error)));
}

[[noreturn]] void FailWithLastError(const std::string& path, const std::string& step) {
  Fail(path, step, GetLastError());
}

std::string FolderOf(const std::string& path) {
  std::string::size_type separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  // A drive's root keeps its separator: "C:" alone is the drive's current folder.
  bool root = separator == 0 || (separator == 2 && path[1] == ':');
  return path.substr(0, root ? separator + 1 : separator);
}

// The final path that the open file `handle` has, in the drive-letter form
// ("\\?\C:\..." made "C:\...", "\\?\UNC\server\..." made "\\server\...").
std::string FinalPathOf(const std::string& path, HANDLE handle) {
  std::optional<std::wstring> filled = FilledText([&](wchar_t* buffer, unsigned long size) {
    return GetFinalPathNameByHandleW(handle, buffer, size, VOLUME_NAME_DOS);
  });
  if (!filled) FailWithLastError(path, "following its link");
  const std::wstring& final = *filled;
  if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) return "\\\\" + NarrowText(final.substr(8));
  if (final.rfind(L"\\\\?\\", 0) == 0) return NarrowText(final.substr(4));
  return NarrowText(final);
}

// The file that a symbolic link at `path` ends at, so that the link stays a
// link and its target gets the new text; `path` itself when it is no link or
// not there. A link whose target is missing cannot be followed: it fails.
std::string ResolveLink(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return path;
  }
  HANDLE handle =
      CreateFileW(WideText(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) FailWithLastError(path, "following its link");
  std::unique_ptr<void, HandleCloser> opened(handle);
  return FinalPathOf(path, handle);
}

// The temporary file beside the target, removed unless it was moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& path, const std::string& target) {
    // A name of this process's own; another run's file of the same name is
    // left alone and the next number tried.
    std::string stem = target + "." + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; handle_ == INVALID_HANDLE_VALUE; ++attempt) {
      path_ = stem + std::to_string(attempt) + ".new";
      handle_ = CreateFileW(WideText(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD error = GetLastError();
      if (handle_ == INVALID_HANDLE_VALUE &&
          (attempt == 99 || (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS))) {
        Fail(path, "creating a temporary file in " + FolderOf(target), error);
      }
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!moved_) DeleteFileW(WideText(path_).c_str());
  }

  HANDLE handle() const { return handle_; }
  const std::string& path() const { return path_; }
  // Closes it, reporting the outcome.
  bool Close() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }
  void MarkMoved() { moved_ = true; }

 private:
  std::string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool moved_ = false;
};

}  // namespace

// The temporary file takes the folder's inherited permissions, as every new
// file there does; the move replaces the name in one step, and the write-through
// flag returns only once the move is on the disk.
void ReplaceFileContents(const std::string& path, std::string_view text) {
  std::string target = ResolveLink(path);
  TemporaryFile temporary(path, target);
  try {
    WriteAll(reinterpret_cast<NativeStream>(temporary.handle()), text);
  } catch (const EInOutError& failure) {
    Fail(path, "writing", static_cast<DWORD>(failure.ErrorNumber()));
  }
  if (!FlushFileBuffers(temporary.handle())) FailWithLastError(path, "flushing");
  if (!temporary.Close()) FailWithLastError(path, "closing");
  if (!MoveFileExW(WideText(temporary.path()).c_str(), WideText(target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    FailWithLastError(path, "moving the new text into place");
  }
  temporary.MarkMoved();
}

}  // namespace orvantis
