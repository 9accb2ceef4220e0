// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "runtime/unique_fd.h"
#include "store/file_system.h"

namespace orvantis {

namespace {

// A file that is no regular one (a pipe from the shell, a FIFO) is read only
// while its content keeps arriving within this time: a FIFO that nobody
// writes to must not keep the run waiting without a word.
constexpr std::chrono::seconds kDeliveryLimit{5};

// Opened without waiting: opening a FIFO for reading would wait for a writer.
int OpenWithoutWaiting(const std::string& path) {
  // O_NONBLOCK also makes a later read fail with EAGAIN when a pipe is empty, which ReadWholeFile
  // handles. O_NOCTTY keeps a terminal's path from becoming the controlling terminal.
  return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

}  // namespace

bool IsSeparator(char c) { return c == '/'; }

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

// Follows links, so a link to a directory is a directory. All that exists and is no directory
// counts as a file, a FIFO included. An empty result means that the kind could not be told, and
// `*why` says why.
std::optional<PathKind> KindOf(const std::string& path, std::string* why) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode) ? PathKind::kDirectory : PathKind::kFile;
  // Only ENOENT can mean a missing file. For "a.txt/b", where a.txt is a file, the error is
  // ENOTDIR, which is reported as a reason.
  if (errno != ENOENT) {
    *why = strerror(errno);
    return std::nullopt;
  }
  // The name is there but leads nowhere (a link to an unmounted share): that
  // is no missing file.
  if (lstat(path.c_str(), &st) != 0) return PathKind::kMissing;
  *why = "it is a link whose target is missing";
  return std::nullopt;
}

// An empty text means that the directory can be used.
std::string WhyNoReadableDirectory(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  // Reading permission lets the names be listed; search permission lets the entries be reached.
  // Both are needed.
  if (access(path.c_str(), R_OK | X_OK) != 0) return strerror(errno);
  return "";
}

std::optional<std::vector<std::string>> DirectoryNames(const std::string& path, std::string* why) {
  // Closes the listing on every return; a failed opendir() gives null, for which closedir is not
  // called.
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(path.c_str()), closedir);
  if (!listing) {
    *why = strerror(errno);
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;  // readdir() tells the end from an error only by errno
    dirent* entry = readdir(listing.get());
    if (entry == nullptr) break;
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Still holds what the last readdir() left, because the loop ends directly after it. After an
  // error the names read so far are dropped.
  if (errno != 0) {
    *why = strerror(errno);
    return std::nullopt;
  }
  return names;
}

// `*opening` tells the caller which stage a failure belongs to: true for opening the file or
// finding that it is not a regular one, false for reading it.
std::optional<FileHead> ReadFileHead(const std::string& path, std::size_t size, std::string* why,
                                     bool* opening) {
  UniqueFd fd(OpenWithoutWaiting(path));
  struct stat st;
  *opening = true;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
    *why = strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = "it is not a regular file";
    return std::nullopt;
  }
  *opening = false;
  FileHead head;
  head.bytes.resize(size);
  ssize_t got;
  // Repeats only a read that a signal interrupted.
  while ((got = pread(fd.get(), head.bytes.data(), size, 0)) < 0 && errno == EINTR) {
  }
  if (got < 0) {
    *why = strerror(errno);
    return std::nullopt;
  }
  // A shorter file gives fewer bytes: asked for 16, a file of 5 yields 5.
  head.bytes.resize(static_cast<std::size_t>(got));
  head.size = static_cast<std::uint64_t>(st.st_size);
  return head;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t max_size,
                                         bool* missing, std::string* why) {
  UniqueFd fd(OpenWithoutWaiting(path));
  *missing = fd.get() < 0 && errno == ENOENT;
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
    *why = strerror(errno);
    return std::nullopt;
  }
  const std::string too_large = "it holds more than " + std::to_string(max_size) + " bytes";
  bool regular = S_ISREG(st.st_mode);
  // Refuses a file that is too large before reading any of it. A file of exactly `max_size` bytes
  // passes.
  if (regular && static_cast<std::uint64_t>(st.st_size) > max_size) {
    *why = too_large;
    return std::nullopt;
  }
  // Set once for the whole content, not anew for each piece. The steady clock keeps it unaffected
  // by changes of the system's time.
  auto deadline = std::chrono::steady_clock::now() + kDeliveryLimit;
  std::string text;
  char buffer[4096];
  for (;;) {
    if (!regular) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready = {fd.get(), POLLIN, 0};
      // With no time left poll() is not called, since a negative timeout would make it wait for
      // ever. Less than a millisecond rounds down to 0 and counts as no time left.
      int n = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
      // Going round again works out the remaining time afresh, so signals cannot extend the limit.
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) {
        *why = "it is not a regular file, and its content did not arrive within " +
               std::to_string(kDeliveryLimit.count()) + " seconds";
        return std::nullopt;
      }
    }
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    // Nothing to read yet is no failure: a pipe goes back to poll() and its deadline.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      *why = strerror(errno);
      return std::nullopt;
    }
    if (n == 0) return text;
    // Needed for regular files too, which may grow after fstat(), and for pipes it is the only
    // check of the size.
    if (text.size() + static_cast<std::size_t>(n) > max_size) {
      *why = too_large;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace orvantis
