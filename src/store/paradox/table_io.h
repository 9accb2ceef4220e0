// SPDX-License-Identifier: MIT
// The table file as the engine reaches it on each system: opened as a C stream
// in binary mode for pxlib, read and written at offsets without moving the
// stream, synced to the medium, and unnamed scratch files. Each function
// reports a failure by its return value; LastIoFailure() then gives the
// system's reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orvantis::paradox {

// Read-write where allowed; a file that may only be read is opened for reading
// and `read_only` is set. Null on failure.
FILE* OpenTableStream(const std::string& path, bool* read_only);

// An unnamed file for reading and writing, gone when closed, even when the
// process is killed, and never inherited by a program that this one starts.
// Null on failure.
FILE* OpenScratchStream();

// The size of the open file `fd` (the stream's descriptor).
bool FileSizeOf(int fd, std::uint64_t* size);

// Up to `size` bytes at `offset`: the number read (0 at the end), -1 on
// failure. The stream's own position is left to the stream.
long long ReadAt(int fd, std::uint8_t* out, std::size_t size, std::uint64_t offset);
// The number written, -1 on failure.
long long WriteAt(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset);

// Waits until what was written to `fd` is on the medium.
bool SyncFile(int fd);

// The system's reason for the last failure of the functions above.
std::string LastIoFailure();

}  // namespace orvantis::paradox
