// SPDX-License-Identifier: MIT
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "identifier/guid.h"

namespace orvantis {
namespace {

// Checks GuidToText against the Windows formatter on fixed byte patterns and one fresh GUID. Each
// image is copied into a native GUID and formatted by the system, and the two strings must match.
std::string SystemText(const Guid& guid) {
  GUID system;
  std::memcpy(&system, guid.image.data(), sizeof system);
  wchar_t* text = nullptr;
  // An empty string never equals the 38-character form, so a failed system call fails the
  // comparison.
  if (StringFromCLSID(system, &text) < 0 || text == nullptr) return "";
  std::string narrow;
  for (const wchar_t* c = text; *c != L'\0'; ++c) narrow.push_back(static_cast<char>(*c));
  CoTaskMemFree(text);
  return narrow;
}

// The text form follows the rule, and the system's own formatter agrees.
TEST(GuidToTextTest, AgreesWithTheSystemsText) {
  Guid all_ff;
  all_ff.image.fill(0xFF);
  Guid counting;
  for (int i = 0; i < 16; ++i)
    counting.image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  Guid high_bits;
  // Every byte keeps its top bit set: i = 15 gives 0x80 | 0x69 = 0xE9.
  for (int i = 0; i < 16; ++i)
    high_bits.image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x80 | (i * 7));
  Guid fresh;
  ASSERT_TRUE(CreateGuid(SystemGuidGenerator(), &fresh));
  for (const Guid& guid : {kNullGuid, all_ff, counting, high_bits, fresh}) {
    EXPECT_EQ(GuidToText(guid), SystemText(guid));
  }
}

}  // namespace
}  // namespace orvantis
