// SPDX-License-Identifier: MIT
// The system's streams under the console and text files: a file descriptor on
// POSIX, a handle on Windows. Every failure the system reports raises
// EInOutError with the system's own error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvantis {

using NativeStream = std::intptr_t;

// No stream: not open, or not usable (INVALID_HANDLE_VALUE on Windows).
inline constexpr NativeStream kNoStream = -1;

enum class StandardStream { kInput, kOutput, kError };

// The standard stream as the system has it now, or kNoStream when it is not
// open (for output also when the system cannot tell what kind of file it is).
NativeStream OpenStandardStream(StandardStream which);

// `stream` when it is open and usable for `which`'s direction, else kNoStream.
NativeStream CheckStream(NativeStream stream, StandardStream which);

// Reads what is available, up to `size` bytes: 0 at the end of input (and,
// on Windows, when the writing end of a pipe is gone).
std::size_t ReadSome(NativeStream stream, char* data, std::size_t size);

// Writes all of `data`, retrying interrupted and partial writes.
void WriteAll(NativeStream stream, std::string_view data);

}  // namespace orvantis
