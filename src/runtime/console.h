// SPDX-License-Identifier: MIT
// The console streams of the dialogue: standard output written in tested steps,
// standard input read in answer lines.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "runtime/system_stream.h"

namespace orvantis {

#ifdef _WIN32
inline constexpr std::string_view kLineBreak = "\r\n";
#else
inline constexpr std::string_view kLineBreak = "\n";
#endif

// Standard output. Every step is handed to the system before it returns (a
// script that waits for a prompt must see it), and a step that fails raises
// EInOutError at once.
class ConsoleOutput {
 public:
  // Standard output, opened on the first step.
  ConsoleOutput() = default;
  // An open stream of the system instead (a pipe's end in tests).
  explicit ConsoleOutput(NativeStream stream) : given_(stream) {}

  void WriteLine(std::string_view text);
  void WriteEmptyLine() { WriteLine({}); }
  void WritePrompt(std::string_view text);

 private:
  void WriteStep(std::string_view text, std::string_view line_break);

  std::optional<NativeStream> given_;
  bool opened_ = false;
  NativeStream stream_ = kNoStream;
};

// Standard input, read as answer lines. An answer ends at CR, LF or CR LF; after
// a CR one LF is dropped if it is the next byte read, without waiting for it. A
// byte 26 or the end of input ends the input for the rest of the run.
class ConsoleInput {
 public:
  using Consumer = std::function<void(std::string_view piece)>;

  // Standard input, opened on the first read.
  ConsoleInput() = default;
  explicit ConsoleInput(NativeStream stream) : given_(stream) {}

  // Reads one answer line and hands its bytes, without the line break, to
  // `consume` piece by piece: an answer of any length is never held whole.
  void ReadLine(const Consumer& consume);
  void SkipLine();

 private:
  bool Fill();  // false at the end of input

  std::optional<NativeStream> given_;
  bool opened_ = false;
  NativeStream stream_ = kNoStream;
  bool at_end_ = false;
  bool drop_line_feed_ = false;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::array<char, 16384> buffer_{};
};

}  // namespace orvantis

namespace orvantis {

// The dialogue's two streams.
struct Console {
  ConsoleOutput out;
  ConsoleInput in;
};

}  // namespace orvantis
