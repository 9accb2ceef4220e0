// SPDX-License-Identifier: MIT
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "runtime/io_error.h"
#include "runtime/system_stream.h"

namespace orvantis {

namespace {

// Waits until a non-blocking descriptor can be read or written: a descriptor
// that a parent left non-blocking says "try again", never "failed". Hang-ups
// and errors end the wait too; the read or write that follows tells them.
void WaitUntilReady(int fd, short events) {
  pollfd ready = {fd, events, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR && errno != EAGAIN) throw SystemIoError(errno);
  }
}

bool TryAgain(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

NativeStream OpenStandardStream(StandardStream which) {
  return CheckStream(static_cast<NativeStream>(which), which);
}

// A descriptor is usable when it is open for the stream's direction: a closed
// standard descriptor was filled at start with the null device opened the
// other way, and is no more open than before. The system tells the rest at the
// first read or write.
NativeStream CheckStream(NativeStream stream, StandardStream which) {
  int flags = fcntl(static_cast<int>(stream), F_GETFL);
  if (flags == -1) return kNoStream;
  int mode = flags & O_ACCMODE;
  int wanted = which == StandardStream::kInput ? O_RDONLY : O_WRONLY;
  return mode == O_RDWR || mode == wanted ? stream : kNoStream;
}

std::size_t ReadSome(NativeStream stream, char* data, std::size_t size) {
  int fd = static_cast<int>(stream);
  for (;;) {
    ssize_t n = read(fd, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (TryAgain(errno)) {
      WaitUntilReady(fd, POLLIN);
    } else if (errno != EINTR) {
      throw SystemIoError(errno);
    }
  }
}

void WriteAll(NativeStream stream, std::string_view data) {
  int fd = static_cast<int>(stream);
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (TryAgain(errno)) {
        WaitUntilReady(fd, POLLOUT);
      } else if (errno != EINTR) {
        throw SystemIoError(errno);
      }
      continue;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace orvantis
