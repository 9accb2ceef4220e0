// SPDX-License-Identifier: MIT
// Text-file output: a file written from scratch in tested steps.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/system_stream.h"

namespace orvantis {

// A file open for writing. Every step is tested at once and raises EInOutError
// when it fails. Close() may fail and so is called by the owner (in a guarded
// pair); the destructor only releases what is still open.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes the bytes as they are, nothing added.
  virtual void Write(std::string_view text) = 0;
  // Hands everything to the system and releases the file. A second call does nothing.
  virtual void Close() = 0;
};

// Where text files are opened for writing: the system's files, or a test's
// stand-in for the failures that cannot be provoked on a real file.
class TextFileOpener {
 public:
  virtual ~TextFileOpener() = default;
  // Creates `path`, or empties it when it exists. A failure leaves an existing
  // file untouched.
  virtual std::unique_ptr<OutputFile> OpenForWriting(const std::string& path) = 0;
};

// A file of the system's.
class TextFile final : public OutputFile {
 public:
  explicit TextFile(const std::string& path);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() override;

  void Write(std::string_view text) override;
  void Close() override;

 private:
  NativeStream stream_ = kNoStream;
};

class SystemTextFileOpener final : public TextFileOpener {
 public:
  std::unique_ptr<OutputFile> OpenForWriting(const std::string& path) override {
    return std::make_unique<TextFile>(path);
  }
};

}  // namespace orvantis
