// SPDX-License-Identifier: MIT
// The text that a Windows function writes into the caller's buffer (a path,
// a folder), in a buffer grown until the whole text fits (Windows only).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orvantis {

// Calls `fill(buffer, size)`, a function of the system that writes its text
// into `buffer` of `size` characters and gives its length, 0 on a failure,
// or a number not below `size` when the text did not fit: the size that it
// needs, or `size` itself where the function only cuts the text short. It is
// called again with a bigger buffer until the text fits. Nothing on a
// failure: GetLastError() tells why.
std::optional<std::wstring> FilledText(
    const std::function<unsigned long(wchar_t* buffer, unsigned long size)>& fill);

}  // namespace orvantis
