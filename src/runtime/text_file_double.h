// SPDX-License-Identifier: MIT
// A stand-in for text files in unit tests: it keeps what is written in memory
// and fails the steps it is told to, with the system's error numbers, as a
// full disk or a failing device would.
#pragma once

#include <string>

#include "runtime/io_error.h"
#include "runtime/text_file.h"

namespace orvantis {

// What the files opened through a TextFileOpenerDouble do, and what was done to them.
struct TextFileScript {
  int open_error = 0;  // errno of the open, or 0
  int write_error = 0;
  int close_error = 0;

  std::string opened_path{};
  std::string written{};
  int close_calls = 0;
  bool released = false;
};

class TextFileDouble final : public OutputFile {
 public:
  explicit TextFileDouble(TextFileScript& script) : script_(script) {}
  ~TextFileDouble() override { script_.released = true; }

  void Write(std::string_view text) override {
    if (script_.write_error != 0) throw SystemIoError(script_.write_error);
    script_.written += text;
  }
  void Close() override {
    if (++script_.close_calls > 1) return;
    if (script_.close_error != 0) throw SystemIoError(script_.close_error);
  }

 private:
  TextFileScript& script_;
};

class TextFileOpenerDouble final : public TextFileOpener {
 public:
  explicit TextFileOpenerDouble(TextFileScript& script) : script_(script) {}

  std::unique_ptr<OutputFile> OpenForWriting(const std::string& path) override {
    if (script_.open_error != 0) throw OpenError(script_.open_error, path, /*creating=*/true);
    script_.opened_path = path;
    return std::make_unique<TextFileDouble>(script_);
  }

 private:
  TextFileScript& script_;
};

}  // namespace orvantis
