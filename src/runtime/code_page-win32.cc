// SPDX-License-Identifier: MIT
#include <windows.h>

#include "runtime/code_page.h"
#include "runtime/wide_text.h"

namespace orvantis {

namespace {

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsUtf8(std::string_view text) {
  return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0) > 0;
}

}  // namespace

// Text that is not UTF-8 (a driver's message that reached the program's text
// unconverted) goes out as it is rather than as stand-ins.
std::string AnsiCodePageText(std::string_view text) {
  if (IsAscii(text) || !IsUtf8(text)) return std::string(text);
  return NarrowTextIn(WideText(text), CP_ACP);
}

std::string TextFromAnsiCodePage(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return NarrowText(WideTextFrom(text, CP_ACP));
}

std::string TextFromFile(std::string bytes) {
  if (IsAscii(bytes) || IsUtf8(bytes)) return bytes;
  return TextFromAnsiCodePage(bytes);
}

}  // namespace orvantis
