// SPDX-License-Identifier: MIT
#include <errno.h>
#include <sys/stat.h>

#include "runtime/io_error.h"
#include "runtime/system_error.h"

namespace orvantis {

EInOutError SystemIoError(int saved_errno) {
  return EInOutError(saved_errno, "I/O error " + std::to_string(saved_errno),
                     SystemErrorWords(saved_errno));
}

namespace {

// True when the folder that would hold `path` is missing (or is no folder).
bool ParentMissing(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return false;  // the current directory exists
  std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace

EInOutError OpenError(int saved_errno, const std::string& path, bool creating) {
  switch (saved_errno) {
    case ENOENT:
      if (creating || ParentMissing(path)) return IoError(3);
      return IoError(2);
    case ENOTDIR:
      return IoError(3);
    case EMFILE:
    case ENFILE:
      return IoError(4);
    case EACCES:
    case EPERM:
    case EISDIR:
      return IoError(5);
    default:
      return SystemIoError(saved_errno);
  }
}

}  // namespace orvantis
