// SPDX-License-Identifier: MIT
#include "runtime/filled_text.h"

#include <windows.h>

#include <algorithm>

namespace orvantis {

std::optional<std::wstring> FilledText(
    const std::function<unsigned long(wchar_t* buffer, unsigned long size)>& fill) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = fill(text.data(), static_cast<DWORD>(text.size()));
    if (n == 0) return std::nullopt;
    if (n < text.size()) {
      text.resize(n);
      return text;
    }
    // n counts the terminating zero when it is the size needed.
    text.resize(std::max<std::size_t>(n, text.size() * 2));
  }
}

}  // namespace orvantis
