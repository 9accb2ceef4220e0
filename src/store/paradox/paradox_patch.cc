#include "store/paradox/paradox_patch.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "runtime/exception.h"
#include "store/paradox_header.h"

namespace orvantis::paradox {

namespace {

[[noreturn]] void Fail(const std::string& doing, const std::string& path, int saved_errno) {
  throw EDBEngineError("Cannot " + doing + " table " + path + ": " + strerror(saved_errno));
}

void WriteAll(int fd, const ByteRun& run, const std::string& path) {
  std::size_t done = 0;
  while (done < run.bytes.size()) {
    ssize_t n = pwrite(fd, run.bytes.data() + done, run.bytes.size() - done,
                       static_cast<off_t>(run.offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("write", path, n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
}

void Sync(int fd, const std::string& path) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) Fail("write", path, errno);
  }
}

ByteRun Run(const Bytes& after, std::size_t begin, std::size_t end) {
  return {begin,
          Bytes(after.begin() + static_cast<long>(begin), after.begin() + static_cast<long>(end))};
}

}  // namespace

Bytes ReadImage(int fd, const std::string& path) {
  struct stat st;
  if (fstat(fd, &st) != 0) Fail("read", path, errno);
  Bytes image(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < image.size()) {
    ssize_t n = pread(fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("read", path, errno);
    if (n == 0) break;  // shortened meanwhile
    done += static_cast<std::size_t>(n);
  }
  image.resize(done);
  return image;
}

Bytes KeepOriginalHeader(const Bytes& original, const Bytes& inserted, std::size_t header_size) {
  Bytes merged = inserted;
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
  auto changed = [&](std::size_t i) { return i >= before.size() || before[i] != after[i]; };
  TablePatch patch;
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
