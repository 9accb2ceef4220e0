// SPDX-License-Identifier: MIT
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <iostream>
#include <streambuf>

#include "runtime/code_page.h"
#include "runtime/wide_text.h"
#include "tools/system_text.h"

namespace orvantis::tool {

// From the system's wide command line: argv holds the ANSI code page's
// stand-ins for letters that it lacks.
std::vector<std::string> ToolArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) LocalFree(wide);
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(NarrowText(wide[i]));
  LocalFree(wide);
  return arguments;
}

namespace {

// Hands whole lines on to `target` in the ANSI code page; a line is never
// split inside a character, since no UTF-8 sequence holds a line break.
class CodePageBuffer : public std::streambuf {
 public:
  explicit CodePageBuffer(std::streambuf* target) : target_(target) {}
  CodePageBuffer(const CodePageBuffer&) = delete;
  CodePageBuffer& operator=(const CodePageBuffer&) = delete;
  ~CodePageBuffer() override { sync(); }

  std::streambuf* target() const { return target_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n' && !Pass()) return traits_type::eof();
    return c;
  }

  std::streamsize xsputn(const char* data, std::streamsize size) override {
    pending_.append(data, static_cast<std::size_t>(size));
    if (pending_.find('\n') != std::string::npos && !Pass()) return 0;
    return size;
  }

  int sync() override {
    std::string line = AnsiCodePageText(pending_);
    pending_.clear();
    auto size = static_cast<std::streamsize>(line.size());
    if (target_->sputn(line.data(), size) != size) return -1;
    return target_->pubsync();
  }

 private:
  // Hands on everything up to the last line break.
  bool Pass() {
    std::size_t end = pending_.rfind('\n') + 1;
    std::string lines = AnsiCodePageText(std::string_view(pending_).substr(0, end));
    pending_.erase(0, end);
    auto size = static_cast<std::streamsize>(lines.size());
    return target_->sputn(lines.data(), size) == size;
  }

  std::streambuf* target_;
  std::string pending_;
};

}  // namespace

struct SystemTextStreams::Replaced {
  Replaced() : out(std::cout.rdbuf()), err(std::cerr.rdbuf()) {
    std::cout.rdbuf(&out);
    std::cerr.rdbuf(&err);
  }
  ~Replaced() {
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(out.target());
    std::cerr.rdbuf(err.target());
  }
  CodePageBuffer out;
  CodePageBuffer err;
};

SystemTextStreams::SystemTextStreams() : replaced_(std::make_unique<Replaced>()) {}
SystemTextStreams::~SystemTextStreams() = default;

}  // namespace orvantis::tool
