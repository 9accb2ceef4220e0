// SPDX-License-Identifier: MIT
#include "store/paradox/paradox_patch.h"

#include <algorithm>

#include "runtime/exception.h"
#include "store/paradox/table_io.h"
#include "store/paradox_header.h"

namespace orvantis::paradox {

namespace {

// Turns the difference between two in-memory images of a table file into writes at fixed offsets.
// ReadImage and ReadPrefix load the bytes, KeepOriginalHeader puts most of the old header back,
// DiffImages collects the changed runs and ApplyPatch writes them. An image starts at file offset
// 0, so an index into it is also a file offset. Failures leave as EDBEngineError.
[[noreturn]] void Fail(const std::string& doing, const std::string& path, const std::string& why) {
  throw EDBEngineError("Cannot " + doing + " table " + path + ": " + why);
}

void WriteAll(int fd, const ByteRun& run, const std::string& path) {
  std::size_t done = 0;
  while (done < run.bytes.size()) {
    long long n = WriteAt(fd, run.bytes.data() + done, run.bytes.size() - done, run.offset + done);
    if (n < 0) Fail("write", path, LastIoFailure());
    // Without this a write that makes no progress would loop forever; the system has no reason to
    // report for it.
    if (n == 0) Fail("write", path, "nothing was written");
    done += static_cast<std::size_t>(n);
  }
}

void Sync(int fd, const std::string& path) {
  if (!SyncFile(fd)) Fail("write", path, LastIoFailure());
}

ByteRun Run(const Bytes& after, std::size_t begin, std::size_t end) {
  return {begin,
          Bytes(after.begin() + static_cast<long>(begin), after.begin() + static_cast<long>(end))};
}

}  // namespace

Bytes ReadImage(int fd, const std::string& path) {
  std::uint64_t size = 0;
  if (!FileSizeOf(fd, &size)) Fail("read", path, LastIoFailure());
  return ReadPrefix(fd, size, path);
}

Bytes ReadPrefix(int fd, std::uint64_t size, const std::string& path) {
  std::uint64_t file_size = 0;
  if (!FileSizeOf(fd, &file_size)) Fail("read", path, LastIoFailure());
  // Bounded by the real file size, so a size claimed by a damaged header cannot force a huge
  // allocation.
  Bytes image(static_cast<std::size_t>(std::min(size, file_size)));
  std::size_t done = 0;
  while (done < image.size()) {
    long long n = ReadAt(fd, image.data() + done, image.size() - done, done);
    if (n < 0) Fail("read", path, LastIoFailure());
    if (n == 0) break;  // shortened meanwhile
    done += static_cast<std::size_t>(n);
  }
  image.resize(done);
  return image;
}

Bytes KeepOriginalHeader(const Bytes& original, const Bytes& inserted, std::size_t header_size,
                         const std::string& path) {
  if (original.size() < header_size || inserted.size() < header_size) {
    throw EDBEngineError("Cannot store a record in table " + path +
                         ": the engine's copy or the table is shorter than its header");
  }
  Bytes merged = inserted;
  // The whole header is overwritten first; take() then brings single ranges back from `inserted`,
  // so it has to run after this copy.
  std::copy(original.begin(), original.begin() + static_cast<long>(header_size), merged.begin());
  auto take = [&](std::size_t at, std::size_t size) {
    std::copy(inserted.begin() + static_cast<long>(at),
              inserted.begin() + static_cast<long>(at + size),
              merged.begin() + static_cast<long>(at));
  };
  take(kParadoxRecordCountAt, 4);
  take(kParadoxNextBlockAt, kParadoxBlockFieldsEnd - kParadoxNextBlockAt);
  return merged;
}

TablePatch DiffImages(const Bytes& before, const Bytes& after, std::size_t header_size) {
  // Bytes past the end of `before` count as changed, so an appended block is part of a run.
  auto changed = [&](std::size_t i) { return i >= before.size() || before[i] != after[i]; };
  TablePatch patch;
  // If no header byte differs, `first` stays above `last` and the header run stays empty, which
  // WriteAll skips. Changes at 6 and 12 give first = 6 and last = 13: seven bytes, unchanged ones
  // between included.
  std::size_t first = header_size, last = 0;
  for (std::size_t i = 0; i < header_size; ++i) {
    if (changed(i)) first = std::min(first, i), last = i + 1;
  }
  if (first < last) patch.header = Run(after, first, last);
  for (std::size_t i = header_size; i < after.size();) {
    if (!changed(i)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < after.size() && changed(end)) ++end;
    patch.blocks.push_back(Run(after, i, end));
    i = end;
  }
  return patch;
}

void ApplyPatch(int fd, const TablePatch& patch, const std::string& path) {
  for (const ByteRun& run : patch.blocks) WriteAll(fd, run, path);
  Sync(fd, path);
  WriteAll(fd, patch.header, path);
  Sync(fd, path);
}

}  // namespace orvantis::paradox
