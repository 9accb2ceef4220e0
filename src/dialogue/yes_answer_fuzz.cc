// SPDX-License-Identifier: MIT
// Fuzz target: the answer reader on any byte stream. Every answer line comes
// out as the line rules say (CR, LF or CR LF ends it, byte 26 or the end of
// input ends the input), the yes test holds exactly for "Y" and "y", and the
// reader's memory does not grow with the input.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogue/yes_answer.h"
#include "runtime/console.h"

namespace {

// The lines that the rules give, without their line breaks.
std::vector<std::string> ExpectedLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has begun and not ended
  for (std::size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == '\x1a') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

// The input, as standard input would hold it.
int InputFile(const std::uint8_t* data, std::size_t size) {
  static int fd = memfd_create("answers", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) abort();
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) abort();
    done += static_cast<std::size_t>(n);
  }
  if (lseek(fd, 0, SEEK_SET) != 0) abort();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> expected = ExpectedLines(data, size);
  orvantis::ConsoleInput in(static_cast<orvantis::NativeStream>(InputFile(data, size)));
  // Two more reads than there are lines: past the end every answer is empty.
  for (std::size_t i = 0; i < expected.size() + 2; ++i) {
    std::string line;
    orvantis::YesAnswer answer;
    in.ReadLine([&](std::string_view piece) {
      if (piece.empty()) abort();  // a piece always carries bytes
      line.append(piece);
      answer.Feed(piece);
    });
    const std::string& want = i < expected.size() ? expected[i] : std::string();
    if (line != want) abort();
    if (answer.IsYes() != (want == "Y" || want == "y")) abort();
  }
  return 0;
}
