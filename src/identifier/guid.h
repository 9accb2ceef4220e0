// SPDX-License-Identifier: MIT
// The GUID: 16 bytes in the Windows layout (a 32-bit and two 16-bit values, each
// least significant byte first, then 8 bytes). Any 16 bytes are a valid GUID;
// the all-zero one stands for the absence of a GUID.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orvantis {

struct Guid {
  std::array<std::uint8_t, 16> image{};  // the stored form, byte for byte

  friend bool operator==(const Guid&, const Guid&) = default;
};

inline constexpr Guid kNullGuid{};

// Where fresh GUIDs come from. Gives a result code that is success when it is
// not negative, as system generators report it.
class GuidGenerator {
 public:
  virtual ~GuidGenerator() = default;
  virtual std::int32_t Generate(Guid* guid) const = 0;
};

// Version-4 GUIDs from the operating system's cryptographic random source.
class SystemGuidGenerator : public GuidGenerator {
 public:
  std::int32_t Generate(Guid* guid) const override;
};

// Makes a fresh GUID. False when the generator failed; `guid` is then not to be
// used. Never raises and never prints.
bool CreateGuid(const GuidGenerator& generator, Guid* guid);

// The 38-character registry form, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, with
// capital hexadecimal digits.
std::string GuidToText(const Guid& guid);

}  // namespace orvantis
