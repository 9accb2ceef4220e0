// SPDX-License-Identifier: MIT
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/paradox/table_io.h"

namespace orvantis::paradox {

// Implements the table file calls on POSIX descriptors. Both open functions wrap a descriptor in a
// stream that then owns it, while the others work on the descriptor beside the stream. Failures
// leave their reason in errno, which LastIoFailure turns into text, so it must be called before
// anything else changes errno.
FILE* OpenTableStream(const std::string& path, bool* read_only) {
  *read_only = false;
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  // Only a refusal to write leads to the second attempt; a missing file, for example, fails at
  // once.
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    *read_only = true;
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  if (fd < 0) return nullptr;
  FILE* stream = fdopen(fd, *read_only ? "r" : "r+");
  if (stream == nullptr) {
    // close() may change errno, and the caller needs the reason fdopen() failed.
    int saved = errno;
    close(fd);
    errno = saved;
  }
  return stream;
}

// Never inherited by a program that this one starts, unlike tmpfile()'s.
FILE* OpenScratchStream() {
  int fd = open(P_tmpdir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {  // a file system without unnamed files: named for a moment
    // A writable array, because mkostemp() replaces the X's in place.
    char name[] = P_tmpdir "/orvantis-scratch-XXXXXX";
    fd = mkostemp(name, O_CLOEXEC);
    // The open descriptor keeps the data alive after the name is gone.
    if (fd >= 0) unlink(name);
  }
  if (fd < 0) return nullptr;
  FILE* stream = fdopen(fd, "w+");
  if (stream == nullptr) {
    int saved = errno;
    close(fd);
    errno = saved;
  }
  return stream;
}

bool FileSizeOf(int fd, std::uint64_t* size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

long long ReadAt(int fd, std::uint8_t* out, std::size_t size, std::uint64_t offset) {
  ssize_t n;
  // A signal may interrupt the call before any byte is read; only then is it repeated. A short
  // count goes back to the caller.
  while ((n = pread(fd, out, size, static_cast<off_t>(offset))) < 0 && errno == EINTR) {
  }
  return n;
}

long long WriteAt(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  ssize_t n;
  while ((n = pwrite(fd, data, size, static_cast<off_t>(offset))) < 0 && errno == EINTR) {
  }
  return n;
}

bool SyncFile(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::string LastIoFailure() { return strerror(errno); }

}  // namespace orvantis::paradox
