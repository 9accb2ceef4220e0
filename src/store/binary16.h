// SPDX-License-Identifier: MIT
// The 16 bytes that the layer reads from and writes to a binary field: a GUID's
// stored image, passed through the engines byte for byte.
#pragma once

#include <array>
#include <cstdint>

namespace orvantis {

using Binary16 = std::array<std::uint8_t, 16>;

}  // namespace orvantis
