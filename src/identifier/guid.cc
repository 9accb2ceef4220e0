// SPDX-License-Identifier: MIT
#include "identifier/guid.h"

namespace orvantis {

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
