// SPDX-License-Identifier: MIT
#include "store/server/absent_server.h"

#include <cerrno>
#include <string>

#include "runtime/system_error.h"

namespace orvantis {

namespace {

// Winsock's numbers, which the drivers give on Windows.
constexpr long kWinsockWouldBlock = 10035;         // WSAEWOULDBLOCK
constexpr long kWinsockConnectionRefused = 10061;  // WSAECONNREFUSED

constexpr long kAbsentErrors[] = {ECONNREFUSED, ENOENT, EAGAIN, kWinsockWouldBlock,
                                  kWinsockConnectionRefused};

// The POSIX numbers, whose text libpq writes.
constexpr int kAbsentSystemErrors[] = {ECONNREFUSED, ENOENT, EAGAIN};

bool EndsWith(std::string_view line, std::string_view end) {
  return line.size() >= end.size() && line.substr(line.size() - end.size()) == end;
}

}  // namespace

FailureMeaning ConnectErrorMeaning(long error) {
  for (long absent : kAbsentErrors) {
    if (error == absent) return FailureMeaning::kServerAbsent;
  }
  return FailureMeaning::kOther;
}

// Each system text is tried against each line, so one absent host among several addresses is
// enough for true.
bool SaysServerAbsent(std::string_view message) {
  for (int error : kAbsentSystemErrors) {
    // The colon and space are part of the match, so the system's text must stand as a clause of
    // its own at the line's end.
    const std::string text = ": " + SystemErrorText(error);
    for (std::size_t start = 0; start < message.size();) {
      std::size_t end = message.find('\n', start);
      if (end == std::string_view::npos) end = message.size();
      if (EndsWith(message.substr(start, end - start), text)) return true;
      // Steps over the newline; after a last line without one, start passes the size and the loop
      // ends.
      start = end + 1;
    }
  }
  return false;
}

long TrailingErrorNumber(std::string_view message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.remove_suffix(1);
  }
  if (message.empty() || message.back() != ')') return 0;
  std::size_t open = message.rfind('(');
  // Empty brackets give 0: in "x ()" open is 2 and the size 4, so 4 > 3 returns here.
  if (open == std::string_view::npos || open + 2 > message.size() - 1) return 0;
  long number = 0;
  for (char c : message.substr(open + 1, message.size() - open - 2)) {
    // The bound is tested before the digit is added, so number never passes 10000009 and fits a
    // 32-bit long.
    if (c < '0' || c > '9' || number > 1000000) return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace orvantis
