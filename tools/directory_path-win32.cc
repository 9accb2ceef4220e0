// SPDX-License-Identifier: MIT
#include <windows.h>

#include <optional>

#include "runtime/exception.h"
#include "runtime/filled_text.h"
#include "runtime/system_error.h"
#include "runtime/wide_text.h"
#include "store/file_system.h"
#include "tools/directory_path.h"

namespace orvantis::tool {

namespace {

std::string LastErrorText() { return SystemErrorText(static_cast<int>(GetLastError())); }

// The system's own completion of `path`, by its letters: '\' for '/', no ".",
// ".." or doubled separators; a path without a drive or root is completed with
// the current ones (the files are not looked at).
std::string FullPathName(const std::string& path) {
  std::wstring wide = WideText(path);
  std::optional<std::wstring> full = FilledText([&](wchar_t* buffer, unsigned long size) {
    return GetFullPathNameW(wide.c_str(), size, buffer, nullptr);
  });
  if (!full) throw Exception("Cannot complete the path " + path + ": " + LastErrorText());
  return NarrowText(*full);
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string CurrentDirectory() {
  std::optional<std::wstring> cwd = FilledText(
      [](wchar_t* buffer, unsigned long size) { return GetCurrentDirectoryW(size, buffer); });
  if (!cwd) throw Exception("Cannot tell the current directory: " + LastErrorText());
  return NarrowText(*cwd);
}

std::string LexicalAbsolutePath(const std::string& given, const std::string& cwd) {
  // "D:data" and "\data" depend on the drives' current folders, which only
  // the system knows; a name without a drive or root is in `cwd`.
  bool from_cwd = !IsAbsolutePath(given) && !(given.size() >= 2 && given[1] == ':');
  std::string path = FullPathName(from_cwd ? JoinPath(cwd, given) : given);
  // A drive's root keeps its separator.
  while (path.size() > 3 && IsSeparator(path.back())) path.pop_back();
  return path;
}

void MakeDirectories(const std::string& dir, mode_t) {
  if (IsFolder(dir)) return;
  std::string parent = DirectoryPart(dir);
  if (!parent.empty() && parent != dir) MakeDirectories(parent, 0);
  if (!CreateDirectoryW(WideText(dir).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    throw Exception("Cannot create the folder " + dir + ": " + LastErrorText());
  }
}

std::string NormalisedDirectory(const std::string& given, const std::string& cwd, bool create) {
  std::string path = LexicalAbsolutePath(given, cwd);
  if (create) MakeDirectories(path, 0);
  DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      throw Exception("The folder " + path + " does not exist (--create makes it)");
    }
    throw Exception("Cannot reach the folder " + path + ": " +
                    SystemErrorText(static_cast<int>(error)));
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw Exception("Not a folder: " + path);
  return path;
}

}  // namespace orvantis::tool
