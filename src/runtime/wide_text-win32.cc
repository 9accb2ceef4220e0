// SPDX-License-Identifier: MIT
#include <windows.h>

#include "runtime/wide_text.h"

namespace orvantis {

// Converts text between a code page and UTF-16 in two system calls: the first has no output buffer
// and returns the size needed, the second fills a string of that size. The UTF-8 functions pass
// CP_UTF8 to the general ones.
std::wstring WideTextFrom(std::string_view text, unsigned code_page) {
  if (text.empty()) return {};
  int size = static_cast<int>(text.size());
  int wide = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, result.data(), wide);
  return result;
}

std::string NarrowTextIn(std::wstring_view text, unsigned code_page) {
  // The system call rejects a length of 0, so empty text is answered here.
  if (text.empty()) return {};
  int size = static_cast<int>(text.size());
  // The last two arguments must be null for CP_UTF8.
  int narrow = WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(narrow), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, result.data(), narrow, nullptr, nullptr);
  return result;
}

std::wstring WideText(std::string_view text) { return WideTextFrom(text, CP_UTF8); }

std::string NarrowText(std::wstring_view text) { return NarrowTextIn(text, CP_UTF8); }

}  // namespace orvantis
