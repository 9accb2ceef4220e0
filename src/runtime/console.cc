// SPDX-License-Identifier: MIT
#include "runtime/console.h"

#include <string>

#include "runtime/code_page.h"
#include "runtime/io_error.h"

namespace orvantis {

namespace {

// A stream is opened on its first use: one that is not open cannot be, and
// every step on it fails.
NativeStream OpenOnFirstUse(bool* opened, NativeStream* stream,
                            const std::optional<NativeStream>& given, StandardStream which) {
  if (!*opened) {
    *stream = given ? CheckStream(*given, which) : OpenStandardStream(which);
    *opened = true;
  }
  if (*stream == kNoStream) throw IoError(kStreamNotOpen);
  return *stream;
}

}  // namespace

void ConsoleOutput::WriteLine(std::string_view text) { WriteStep(text, kLineBreak); }

void ConsoleOutput::WritePrompt(std::string_view text) { WriteStep(text, {}); }

void ConsoleOutput::WriteStep(std::string_view text, std::string_view line_break) {
  NativeStream stream = OpenOnFirstUse(&opened_, &stream_, given_, StandardStream::kOutput);
  // One write for the whole step, so that the step is flushed as a unit; the
  // console shows the system's code page.
  std::string step;
  step.reserve(text.size() + line_break.size());
  step.append(text).append(line_break);
  WriteAll(stream, AnsiCodePageText(step));
}

bool ConsoleInput::Fill() {
  if (at_end_) return false;
  NativeStream stream = OpenOnFirstUse(&opened_, &stream_, given_, StandardStream::kInput);
  pos_ = 0;
  end_ = ReadSome(stream, buffer_.data(), buffer_.size());
  if (end_ == 0) at_end_ = true;
  return end_ > 0;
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
