#include "runtime/io_error.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvantis {

std::string IoErrorMessage(int error_number) {
  switch (error_number) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(error_number);
  }
}

EInOutError IoError(int error_number) {
  return EInOutError(error_number, IoErrorMessage(error_number));
}

void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitUntilReady(fd, /*for_reading=*/false);
        continue;
      }
      throw SystemIoError(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void WaitUntilReady(int fd, bool for_reading) {
  // Hang-ups and errors end the wait too: the read or write that follows then
  // tells what happened.
  pollfd ready = {fd, static_cast<short>(for_reading ? POLLIN : POLLOUT), 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR && errno != EAGAIN) throw SystemIoError(errno);
  }
}

EInOutError SystemIoError(int saved_errno) {
  return EInOutError(saved_errno, "I/O error " + std::to_string(saved_errno));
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
