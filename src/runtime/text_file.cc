#include "runtime/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "runtime/io_error.h"

namespace orvantis {

TextFile::TextFile(const std::string& path) {
  do {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);  // a FIFO's open can be interrupted
  if (fd_ < 0) throw OpenError(errno, path, /*creating=*/true);
}

TextFile::~TextFile() {
  if (fd_ >= 0) close(fd_);
}

void TextFile::Write(std::string_view text) { WriteAll(fd_, text); }

void TextFile::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;  // released whatever close() says: retrying could close another file
  // On Linux EINTR from close() still releases the descriptor and loses nothing.
  if (close(fd) != 0 && errno != EINTR) throw SystemIoError(errno);
}

}  // namespace orvantis
