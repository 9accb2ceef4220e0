// SPDX-License-Identifier: MIT
#include <windows.h>

#include "runtime/io_error.h"
#include "runtime/system_stream.h"
#include "runtime/text_file.h"
#include "runtime/wide_text.h"

namespace orvantis {

// Keeps one Windows handle open for writing: the constructor creates or empties the path, writes
// go straight to the system through WriteAll, and the handle is released once. kNoStream in
// stream_ marks it as released, so after Close() the destructor has nothing to do.
TextFile::TextFile(const std::string& path) {
  // FILE_SHARE_READ lets others read the file while it is open, but not open it for writing.
  HANDLE handle = CreateFileW(WideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw OpenError(static_cast<int>(GetLastError()), path, /*creating=*/true);
  }
  stream_ = reinterpret_cast<NativeStream>(handle);
}

TextFile::~TextFile() {
  if (stream_ != kNoStream) CloseHandle(reinterpret_cast<HANDLE>(stream_));
}

void TextFile::Write(std::string_view text) { WriteAll(stream_, text); }

void TextFile::Close() {
  if (stream_ == kNoStream) return;
  HANDLE handle = reinterpret_cast<HANDLE>(stream_);
  stream_ = kNoStream;  // released whatever CloseHandle says
  if (!CloseHandle(handle)) throw SystemIoError(static_cast<int>(GetLastError()));
}

}  // namespace orvantis
