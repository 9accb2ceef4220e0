// SPDX-License-Identifier: MIT
#include "runtime/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "runtime/io_error.h"
#include "runtime/system_stream.h"

namespace orvantis {

TextFile::TextFile(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);  // a FIFO's open can be interrupted
  if (fd < 0) throw OpenError(errno, path, /*creating=*/true);
  stream_ = fd;
}

TextFile::~TextFile() {
  if (stream_ != kNoStream) close(static_cast<int>(stream_));
}

void TextFile::Write(std::string_view text) { WriteAll(stream_, text); }

void TextFile::Close() {
  if (stream_ == kNoStream) return;
  int fd = static_cast<int>(stream_);
  stream_ = kNoStream;  // released whatever close() says: retrying could close another file
  // On Linux EINTR from close() still releases the descriptor and loses nothing.
  if (close(fd) != 0 && errno != EINTR) throw SystemIoError(errno);
}

}  // namespace orvantis
