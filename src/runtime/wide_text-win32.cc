// SPDX-License-Identifier: MIT
#include <windows.h>

#include "runtime/wide_text.h"

namespace orvantis {

std::wstring WideText(std::string_view text) {
  if (text.empty()) return {};
  int size = static_cast<int>(text.size());
  int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), wide);
  return result;
}

namespace {

std::string Narrow(std::wstring_view text, UINT code_page) {
  if (text.empty()) return {};
  int size = static_cast<int>(text.size());
  int narrow = WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(narrow), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, result.data(), narrow, nullptr, nullptr);
  return result;
}

}  // namespace

std::string NarrowText(std::wstring_view text) { return Narrow(text, CP_UTF8); }

}  // namespace orvantis
