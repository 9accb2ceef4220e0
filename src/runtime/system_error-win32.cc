// SPDX-License-Identifier: MIT
#include <windows.h>

#include "runtime/system_error.h"
#include "runtime/wide_text.h"

namespace orvantis {

std::string SystemErrorWords(int error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", text != nullptr ? n : 0);
  LocalFree(text);
  // The system's texts end with a full stop and a line break; ours do not.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return NarrowText(message);
}

std::string SystemErrorText(int error) {
  std::string words = SystemErrorWords(error);
  std::string code = "error " + std::to_string(error);
  return words.empty() ? code : words + " (" + code + ")";
}

}  // namespace orvantis
