// SPDX-License-Identifier: MIT
#include "store/server/verbose_message.h"

#include <cctype>
#include <string_view>

namespace orvantis {

namespace {

constexpr std::string_view kLabelEnd = ":  ";
constexpr std::size_t kCodeWidth = 7;  // "NNNNN: "

// Where a code starts after the label that ends at `label`, if one does: five
// digits or capitals and ": ".
bool CodeAt(const std::string& text, std::size_t label) {
  std::size_t code = label + kLabelEnd.size();
  if (code + kCodeWidth > text.size() || text.compare(code + 5, 2, ": ") != 0) return false;
  for (std::size_t i = code; i < code + 5; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isdigit(c) && !std::isupper(c)) return false;
  }
  return true;
}

// Calls `found` with the place of each code in `text`.
template <typename Found>
void EachCode(const std::string& text, Found found) {
  for (std::size_t at = text.find(kLabelEnd); at != std::string::npos;
       at = text.find(kLabelEnd, at + 1)) {
    if (CodeAt(text, at)) found(at + kLabelEnd.size());
  }
}

// "LABEL:  function, file.c:123" and its line break.
bool IsSourcePlace(const std::string& line) {
  std::size_t label = line.find(kLabelEnd);
  std::size_t source = line.rfind(".c:");
  if (label == std::string::npos || source == std::string::npos || source < label ||
      line.find(", ", label) > source) {
    return false;
  }
  std::size_t digits = source + 3;
  std::size_t end = line.find_first_not_of("0123456789", digits);
  return end > digits &&
         (end == std::string::npos || line.compare(end, std::string::npos, "\n") == 0);
}

}  // namespace

std::vector<std::string> SqlStatesIn(const std::string& message) {
  std::vector<std::string> codes;
  EachCode(message, [&](std::size_t code) { codes.push_back(message.substr(code, 5)); });
  return codes;
}

std::string WithoutCodes(const std::string& message) {
  std::string text;
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t end = message.find('\n', start);
    std::string line = message.substr(start, end == std::string::npos ? end : end - start + 1);
    start = end == std::string::npos ? message.size() : end + 1;
    if (IsSourcePlace(line)) continue;
    std::vector<std::size_t> codes;
    EachCode(line, [&](std::size_t code) { codes.push_back(code); });
    // From the last, so that the places before stay where they are.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) line.erase(*code, kCodeWidth);
    text += line;
  }
  return text;
}

}  // namespace orvantis
