// SPDX-License-Identifier: MIT
#include "desktop/wait_line.h"

#include <cstdint>
#include <string>

#include "runtime/visible_text.h"

namespace orvantis {

namespace {

// A window that does not say how wide it is is taken as the classic 80.
constexpr std::size_t kAssumedColumns = 80;

struct CodePoint {
  std::uint32_t value;
  std::size_t length;  // in bytes; 1 for a byte that starts no UTF-8 sequence
  bool valid;
};

CodePoint Decode(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || length > text.size()) return {lead, 1, false};
  std::uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {lead, 1, false};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length, true};
}

bool Within(std::uint32_t value, std::uint32_t first, std::uint32_t last) {
  return value >= first && value <= last;
}

// The columns of a character, by the ranges that terminals agree on.
std::size_t Columns(const CodePoint& c) {
  if (!c.valid) return 1;
  const std::uint32_t v = c.value;
  if (Within(v, 0x0300, 0x036F) || Within(v, 0x1AB0, 0x1AFF) || Within(v, 0x1DC0, 0x1DFF) ||
      Within(v, 0x20D0, 0x20FF) || Within(v, 0xFE00, 0xFE0F) || Within(v, 0xFE20, 0xFE2F) ||
      v == 0x200B || v == 0x200D) {
    return 0;
  }
  if (Within(v, 0x1100, 0x115F) || Within(v, 0x2E80, 0x303E) || Within(v, 0x3041, 0x33FF) ||
      Within(v, 0x3400, 0x4DBF) || Within(v, 0x4E00, 0x9FFF) || Within(v, 0xA000, 0xA4CF) ||
      Within(v, 0xAC00, 0xD7A3) || Within(v, 0xF900, 0xFAFF) || Within(v, 0xFE30, 0xFE4F) ||
      Within(v, 0xFF00, 0xFF60) || Within(v, 0xFFE0, 0xFFE6) || Within(v, 0x1F300, 0x1F64F) ||
      Within(v, 0x1F900, 0x1F9FF) || Within(v, 0x20000, 0x3FFFD)) {
    return 2;
  }
  return 1;
}

}  // namespace

std::string_view CutToColumns(std::string_view text, std::size_t columns, std::size_t* used) {
  std::size_t at = 0;
  *used = 0;
  while (at < text.size()) {
    const CodePoint c = Decode(text.substr(at));
    const std::size_t width = Columns(c);
    if (*used + width > columns) break;
    *used += width;
    at += c.length;
  }
  return text.substr(0, at);
}

void WaitLine::Show(std::string_view what) {
  if (what.empty() && shown_ == 0) return;
  if (!terminal_.IsOpen()) return;
  std::string text = ClearedLine(shown_);
  shown_ = 0;
  if (!what.empty()) {
    std::string line = "Waiting for ";
    // A server's message or a file's name may hold control bytes: they must not move the
    // cursor or change the screen.
    line += VisibleText(what.substr(0, what.find_first_of("\r\n")));
    std::size_t columns = terminal_.Columns();
    if (columns == 0) columns = kAssumedColumns;
    // The last column is left free: a console that wraps as soon as it is
    // written would move the cursor to the next row.
    text += CutToColumns(line, columns - 1, &shown_);
  }
  terminal_.Write(text);
}

}  // namespace orvantis
