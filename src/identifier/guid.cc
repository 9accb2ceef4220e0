#include "identifier/guid.h"

#include <errno.h>
#include <sys/random.h>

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

bool CreateGuid(const GuidGenerator& generator, Guid* guid) {
  return generator.Generate(guid) >= 0;
}

std::string GuidToText(const Guid& guid) {
  // Image byte positions in text order: the first three groups are integers
  // stored least significant byte first, the last two are plain bytes.
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(38);
  text.push_back('{');
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    std::uint8_t byte = guid.image[static_cast<std::size_t>(kOrder[i])];
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  text.push_back('}');
  return text;
}

}  // namespace orvantis
