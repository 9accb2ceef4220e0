// SPDX-License-Identifier: MIT
#include <errno.h>
#include <sys/random.h>

#include "identifier/guid.h"

namespace orvantis {

namespace {

// The system's "unspecified failure" result code.
constexpr std::int32_t kFailure = static_cast<std::int32_t>(0x80004005u);

bool FillRandom(std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = getrandom(data, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::int32_t SystemGuidGenerator::Generate(Guid* guid) const {
  if (!FillRandom(guid->image.data(), guid->image.size())) return kFailure;
  // Version 4 and the standard variant, as system generators mark random GUIDs.
  guid->image[7] = static_cast<std::uint8_t>((guid->image[7] & 0x0F) | 0x40);
  guid->image[8] = static_cast<std::uint8_t>((guid->image[8] & 0x3F) | 0x80);
  return 0;
}

}  // namespace orvantis
