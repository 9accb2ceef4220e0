// SPDX-License-Identifier: MIT
// Files and folders as the table store reaches them, the same on every system:
// paths, what is at a path, a folder's names, the first bytes of a file. A
// failure is a plain string of the system's reason, for the caller's message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvantis {

// True for the system's folder separators ('/'; on Windows '\' as well).
bool IsSeparator(char c);
// True when `path` does not depend on the current directory.
bool IsAbsolutePath(const std::string& path);
// `name` in `directory` (empty: the current directory).
std::string JoinPath(const std::string& directory, const std::string& name);
// The folder part of `path` without its last separator ("" when it has none;
// the root keeps its separator).
std::string DirectoryPart(const std::string& path);
// The last component of `path`.
std::string FileNamePart(const std::string& path);

enum class PathKind { kMissing, kFile, kDirectory };

// What is at `path`. Nothing when the system cannot tell (not a missing
// file: a refused look, a broken medium, a link whose target is missing);
// `why` then says why.
std::optional<PathKind> KindOf(const std::string& path, std::string* why);

// Why the folder `path` cannot be listed and read, or "" when it can.
std::string WhyNoReadableDirectory(const std::string& path);

// The names in folder `path`, without "." and "..". Nothing when it cannot be
// listed, wholly; `why` then says why.
std::optional<std::vector<std::string>> DirectoryNames(const std::string& path, std::string* why);

// Up to `size` first bytes of the file at `path`, and its whole size. Nothing
// when it cannot be opened or read, or is no regular file (found without
// waiting: a FIFO is not opened for good); `why` then says why and `opening`
// whether the open failed.
struct FileHead {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
};
std::optional<FileHead> ReadFileHead(const std::string& path, std::size_t size, std::string* why,
                                     bool* opening);

// The whole file at `path`, which must hold no more than `max_size` bytes.
// Nothing when it is missing (`missing` set) or cannot be read (`why` says
// why). A file that is no regular one (a pipe) is read only while its content
// keeps arriving, within a few seconds.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t max_size,
                                         bool* missing, std::string* why);

}  // namespace orvantis
