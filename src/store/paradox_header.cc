#include "store/paradox_header.h"

namespace orvantis {

bool LooksLikeParadoxHeader(const std::uint8_t*, std::size_t, std::uint64_t) {
  return false;  // Paradox tables are not read yet
}

}  // namespace orvantis
