// Text-file output: a file written from scratch in tested steps.
#pragma once

#include <string>
#include <string_view>

#include "runtime/system_stream.h"

namespace orvantis {

// A file open for writing. Every step is tested at once and raises EInOutError
// when it fails. Close() may fail and so is called by the owner (in a guarded
// pair); the destructor only releases what is still open.
class TextFile {
 public:
  // Creates `path`, or empties it when it exists. A failure leaves an existing
  // file untouched.
  explicit TextFile(const std::string& path);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  // Writes the bytes as they are, nothing added.
  void Write(std::string_view text);
  // Hands everything to the system and releases the file. A second call does nothing.
  void Close();

 private:
  NativeStream stream_ = kNoStream;
};

}  // namespace orvantis
