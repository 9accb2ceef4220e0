// SPDX-License-Identifier: MIT
// The first record's way into a Paradox table file: the bytes that the insert
// changed, taken from a scratch copy, written into the table file in an order
// that leaves it valid at every moment (the new data block first, then the
// header that makes it part of the table, each made durable before the next).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvantis::paradox {

using Bytes = std::vector<std::uint8_t>;

// The whole file behind `fd`; a failure names `path`.
Bytes ReadImage(int fd, const std::string& path);

// The first `size` bytes of the file behind `fd`, or all of it when it is
// shorter: the header and the blocks that it claims, however long the file.
Bytes ReadPrefix(int fd, std::uint64_t size, const std::string& path);

// `inserted` (the scratch copy after the insert) with its header put back as
// it was in `original`, except for the values that adding a record changes:
// the record count and the block numbers and counts. The engine library
// rewrites the whole header from its own model, which loses what it does not
// know (sort order, change counters, older formats). A copy or an original
// shorter than the header is a failure that names `path`.
Bytes KeepOriginalHeader(const Bytes& original, const Bytes& inserted, std::size_t header_size,
                         const std::string& path);

struct ByteRun {
  std::uint64_t offset = 0;
  Bytes bytes;
};

struct TablePatch {
  std::vector<ByteRun> blocks;  // changes after the header
  ByteRun header;               // one run from the first to the last changed header byte
};

// What turns `before` into `after`, which is no shorter.
TablePatch DiffImages(const Bytes& before, const Bytes& after, std::size_t header_size);

// Writes the blocks, makes them durable, then the header, and makes it durable.
// Each step is tested; a failure names `path`.
void ApplyPatch(int fd, const TablePatch& patch, const std::string& path);

}  // namespace orvantis::paradox
