// SPDX-License-Identifier: MIT
#include "tools/json.h"

#include <cstdio>

namespace orvantis::tool {

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, 0 when there
// is none: no overlong form, no surrogate, nothing above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unconditionally, so `text` must not be empty; the loop condition in
  // JsonQuoted ensures that.
  unsigned char lead = byte(0);
  // Continuation bytes (0x80 to 0xBF) cannot start a sequence, 0xC0 and 0xC1 could only begin
  // overlong forms, and leads above 0xF4 would pass U+10FFFF: all give 0.
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  // Must come before the loop, which would otherwise read past the end of a sequence cut short,
  // such as 0xE2 0x82 at the end of `text`.
  if (length == 0 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  if (length == 3 && lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
  if (length == 3 && lead == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
  if (length == 4 && lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
  if (length == 4 && lead == 0xF4 && byte(1) >= 0x90) return 0;  // above U+10FFFF
  return length;
}

std::string Escaped(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      break;
  }
  char code[8];
  std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(c));
  return code;
}

}  // namespace

std::string JsonQuoted(std::string_view text) {
  std::string quoted = "\"";
  while (!text.empty()) {
    std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      // Only one byte is skipped, so that reading resumes at the very next one: a final 0xE2 0x82
      // gives two replacements, and a valid character after a bad byte is kept.
      quoted += "\\ufffd";
      length = 1;
    } else if (length == 1 && (static_cast<unsigned char>(text[0]) < 0x20 || text[0] == '"' ||
                               text[0] == '\\' || text[0] == 0x7F)) {
      quoted += Escaped(text[0]);
    } else {
      quoted.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return quoted + "\"";
}

JsonObject& JsonObject::AddJson(std::string_view key, std::string_view json) {
  // A member adds at least its quotes and colon, so `members_` is empty only before the first one.
  // Repeated keys are not detected.
  if (!members_.empty()) members_ += ",";
  members_ += JsonQuoted(key);
  members_ += ":";
  members_ += json;
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view text) {
  return AddJson(key, JsonQuoted(text));
}

// A string literal would convert to bool in preference to std::string_view, which is why the class
// also has an overload for const char*.
JsonObject& JsonObject::Add(std::string_view key, bool value) {
  return AddJson(key, value ? "true" : "false");
}

JsonObject& JsonObject::Add(std::string_view key, int value) {
  return AddJson(key, std::to_string(value));
}

JsonObject& JsonObject::AddNull(std::string_view key) { return AddJson(key, "null"); }

std::string JsonArray(const std::vector<std::string>& items) {
  std::string text = "[";
  // Items are joined as they stand, so a plain string must have gone through JsonQuoted first; no
  // items give "[]".
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ",";
    text += items[i];
  }
  return text + "]";
}

}  // namespace orvantis::tool
