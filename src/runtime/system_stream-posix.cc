#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/io_error.h"
#include "runtime/system_stream.h"

namespace orvantis {

NativeStream OpenStandardStream(StandardStream which) {
  return CheckStream(static_cast<NativeStream>(which), which);
}

// A descriptor is usable when it is open: the system tells the rest at the
// first read or write.
NativeStream CheckStream(NativeStream stream, StandardStream) {
  struct stat st;
  return fstat(static_cast<int>(stream), &st) == 0 ? stream : kNoStream;
}

std::size_t ReadSome(NativeStream stream, char* data, std::size_t size) {
  for (;;) {
    ssize_t n = read(static_cast<int>(stream), data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw SystemIoError(errno);
  }
}

void WriteAll(NativeStream stream, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(static_cast<int>(stream), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SystemIoError(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace orvantis
