// SPDX-License-Identifier: MIT
#include <windows.h>

#include "runtime/utf8_file_name.h"
#include "runtime/wide_text.h"

namespace orvantis {

std::string Utf8FileName(const std::string& name) {
  const std::wstring wide = WideText(name);
  if (wide.empty()) return {};
  int size = static_cast<int>(wide.size());
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, result.data(), bytes, nullptr, nullptr);
  return result;
}

}  // namespace orvantis
