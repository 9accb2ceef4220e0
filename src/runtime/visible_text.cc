// SPDX-License-Identifier: MIT
#include "runtime/visible_text.h"

namespace orvantis {

namespace {

// Copies text byte by byte, writing control bytes as escapes; the plain and the quoted form share
// this loop.
void AppendVisible(std::string_view text, std::string& shown) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would compare as negative and be escaped, breaking
    // UTF-8 names.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0x0F];
  }
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  AppendVisible(text, shown);
  return shown;
}

std::string VisibleQuoted(std::string_view name) {
  std::string shown;
  shown.reserve(name.size() + 2);
  shown += '\'';
  AppendVisible(name, shown);
  shown += '\'';
  return shown;
}

}  // namespace orvantis
