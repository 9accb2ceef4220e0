// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>

#include "runtime/io_error.h"
#include "runtime/system_stream.h"

namespace orvantis {

namespace {

HANDLE AsHandle(NativeStream stream) { return reinterpret_cast<HANDLE>(stream); }

// The most one call hands to the system: its counts are 32 bits wide.
constexpr std::size_t kLargestStep = 1u << 30;

}  // namespace

NativeStream OpenStandardStream(StandardStream which) {
  DWORD id = which == StandardStream::kInput    ? STD_INPUT_HANDLE
             : which == StandardStream::kOutput ? STD_OUTPUT_HANDLE
                                                : STD_ERROR_HANDLE;
  return CheckStream(reinterpret_cast<NativeStream>(GetStdHandle(id)), which);
}

// A missing handle cannot be opened. Output goes only to a handle whose type
// the system can tell: a disk file, a character device (a console) or a pipe.
NativeStream CheckStream(NativeStream stream, StandardStream which) {
  HANDLE handle = AsHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return kNoStream;
  if (which != StandardStream::kInput && GetFileType(handle) == FILE_TYPE_UNKNOWN) {
    return kNoStream;
  }
  return stream;
}

std::size_t ReadSome(NativeStream stream, char* data, std::size_t size) {
  DWORD read = 0;
  if (ReadFile(AsHandle(stream), data, static_cast<DWORD>(std::min(size, kLargestStep)), &read,
               nullptr)) {
    return read;  // 0: the end of a file, or of a pipe's input
  }
  DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE) return 0;  // the writing end is gone: the end of input
  throw SystemIoError(static_cast<int>(error));
}

void WriteAll(NativeStream stream, std::string_view data) {
  while (!data.empty()) {
    DWORD written = 0;
    if (!WriteFile(AsHandle(stream), data.data(),
                   static_cast<DWORD>(std::min(data.size(), kLargestStep)), &written, nullptr)) {
      throw SystemIoError(static_cast<int>(GetLastError()));
    }
    if (written == 0) throw SystemIoError(static_cast<int>(ERROR_WRITE_FAULT));
    data.remove_prefix(written);
  }
}

}  // namespace orvantis
