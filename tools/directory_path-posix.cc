// SPDX-License-Identifier: MIT
#include "tools/directory_path.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "runtime/exception.h"

namespace orvantis::tool {

// Turns a folder's name into an absolute path and makes missing folders, using POSIX calls.
// Folders are made from the top down: for /a/b the loop makes /a at i = 2 and /a/b at i = 4, and
// starting at 1 skips the root. An existing name is passed over even if it is a plain file;
// NormalisedDirectory finds that out afterwards with its own stat.
void MakeDirectories(const std::string& dir, mode_t mode) {
  for (std::string::size_type i = 1; i <= dir.size(); ++i) {
    if (i != dir.size() && dir[i] != '/') continue;
    std::string part = dir.substr(0, i);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
      throw Exception("Cannot create the folder " + part + ": " + strerror(errno));
    }
  }
}

namespace {

// Inode numbers are unique only within one device, so both must match.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string CurrentDirectory() {
  // Given a null buffer, getcwd allocates one of fitting size with malloc, hence free as the
  // deleter.
  std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), free);
  if (!cwd) throw Exception(std::string("Cannot tell the current directory: ") + strerror(errno));
  return cwd.get();
}

std::string LexicalAbsolutePath(const std::string& given, const std::string& cwd) {
  std::string absolute = !given.empty() && given[0] == '/' ? given : cwd + "/" + given;
  // For /a/b/../c/ this gives /a/c/, whose trailing slash is then stripped; the root alone keeps
  // its own.
  std::string path = std::filesystem::path(absolute).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string NormalisedDirectory(const std::string& given, const std::string& cwd, bool create) {
  // Kept with its dots, because the system must follow links before it applies them.
  std::string absolute = !given.empty() && given[0] == '/' ? given : cwd + "/" + given;
  std::string path = LexicalAbsolutePath(given, cwd);
  if (create) MakeDirectories(path, 0777);
  struct stat normalised;
  if (stat(path.c_str(), &normalised) != 0) {
    if (errno == ENOENT) {
      throw Exception("The folder " + path + " does not exist (--create makes it)");
    }
    throw Exception("Cannot reach the folder " + path + ": " + strerror(errno));
  }
  if (!S_ISDIR(normalised.st_mode)) throw Exception("Not a folder: " + path);
  // If /l links to /r/s, then /l/../x is /x by its letters but /r/x to the system. When both names
  // reach one folder, the path by letters is returned and its links stay unresolved.
  struct stat as_given;
  // The name as given reaches another folder only through a symbolic link.
  if (stat(absolute.c_str(), &as_given) != 0 || SameFile(as_given, normalised)) return path;
  char resolved[PATH_MAX];
  if (realpath(absolute.c_str(), resolved) == nullptr) {
    throw Exception("Cannot reach the folder " + absolute + ": " + strerror(errno));
  }
  return resolved;
}

}  // namespace orvantis::tool
