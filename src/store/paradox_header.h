// The first bytes of a Paradox table file, checked before any engine sees them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvantis {

// How many bytes of a file the engine choice looks at.
inline constexpr std::size_t kParadoxHeaderPeek = 0x78;

// True when `head` (the first `size` bytes of a file of `file_size` bytes) is
// the header of a Paradox table.
bool LooksLikeParadoxHeader(const std::uint8_t* head, std::size_t size, std::uint64_t file_size);

}  // namespace orvantis
