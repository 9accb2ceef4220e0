// SPDX-License-Identifier: MIT
// Fuzz target: telling a table file's engine by its first bytes, on any file.
// The answer is an engine or a failure of the layer's kind, and a file taken
// for a Paradox table has a header that the Paradox checks accept.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/exception.h"
#include "store/paradox_header.h"
#include "store/table_file.h"

namespace {

// The input as a file with a path, without touching the disk.
std::string TableFile(const std::uint8_t* data, std::size_t size) {
  static int fd = memfd_create("scid.db", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
    abort();
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = TableFile(data, size);
  orvantis::TableFileKind kind;
  try {
    kind = orvantis::IdentifyTableFile(path);
  } catch (const orvantis::EDBEngineError&) {
    return 0;
  }
  if (kind == orvantis::TableFileKind::kParadox &&
      !orvantis::ParseParadoxHeader(data, std::min(size, orvantis::kParadoxHeaderPeek))) {
    abort();
  }
  return 0;
}
