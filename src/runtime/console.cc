#include "runtime/console.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/io_error.h"

namespace orvantis {

namespace {

// A stream is opened on its first use: a descriptor that is not open cannot
// be, nor one open only the other way (a closed standard descriptor is filled
// with the null device opened the other way at start).
bool DescriptorUsable(int fd, bool for_reading) {
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1) return false;
  int mode = flags & O_ACCMODE;
  return mode == O_RDWR || mode == (for_reading ? O_RDONLY : O_WRONLY);
}

}  // namespace

void ConsoleOutput::WriteLine(std::string_view text) { WriteStep(text, kLineBreak); }

void ConsoleOutput::WritePrompt(std::string_view text) { WriteStep(text, {}); }

void ConsoleOutput::WriteStep(std::string_view text, std::string_view line_break) {
  if (!opened_) {
    usable_ = DescriptorUsable(fd_, /*for_reading=*/false);
    opened_ = true;
  }
  if (!usable_) throw IoError(kStreamNotOpen);
  // One write for the whole step, so that the step is flushed as a unit.
  std::string step;
  step.reserve(text.size() + line_break.size());
  step.append(text).append(line_break);
  WriteAll(fd_, step);
}

bool ConsoleInput::Fill() {
  if (at_end_) return false;
  if (!opened_) {
    usable_ = DescriptorUsable(fd_, /*for_reading=*/true);
    opened_ = true;
  }
  if (!usable_) throw IoError(kStreamNotOpen);
  for (;;) {
    ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitUntilReady(fd_, /*for_reading=*/true);
      continue;
    }
    if (n < 0) throw SystemIoError(errno);
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    if (n == 0) at_end_ = true;
    return n > 0;
  }
}

void ConsoleInput::ReadLine(const Consumer& consume) {
  if (drop_line_feed_) {
    if (pos_ == end_ && !Fill()) return;
    drop_line_feed_ = false;
    if (buffer_[pos_] == '\n') ++pos_;
  }
  for (;;) {
    if (at_end_) return;
    if (pos_ == end_ && !Fill()) return;
    std::size_t start = pos_;
    while (pos_ < end_) {
      char c = buffer_[pos_];
      if (c == '\r' || c == '\n' || c == '\x1a') break;
      ++pos_;
    }
    if (pos_ > start) consume(std::string_view(buffer_.data() + start, pos_ - start));
    if (pos_ == end_) continue;
    char c = buffer_[pos_];
    if (c == '\x1a') {  // stays unconsumed: the end of input from here on
      at_end_ = true;
      return;
    }
    ++pos_;
    drop_line_feed_ = c == '\r';
    return;
  }
}

void ConsoleInput::SkipLine() {
  ReadLine([](std::string_view) {});
}

}  // namespace orvantis
