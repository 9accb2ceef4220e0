// SPDX-License-Identifier: MIT
#include "identifier/guid.h"

#include <gtest/gtest.h>

#include <regex>

namespace orvantis {
namespace {

// Pins down the text form of a GUID, the sign rule for generator result codes and the marks of
// system-made GUIDs. Expected texts are literals, so the byte order is checked without a second
// formatter.
Guid Image(std::initializer_list<int> bytes) {
  Guid guid;
  std::size_t i = 0;
  // A list holds at most 16 bytes; those not listed stay zero, as in the ten-byte case below.
  for (int b : bytes) guid.image[i++] = static_cast<std::uint8_t>(b);
  return guid;
}

TEST(GuidToTextTest, FollowsTheRegistryForm) {
  Guid all_ff;
  all_ff.image.fill(0xFF);
  const std::pair<Guid, const char*> cases[] = {
      {kNullGuid, "{00000000-0000-0000-0000-000000000000}"},
      {Image({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
       "{03020100-0504-0706-0809-0A0B0C0D0E0F}"},
      {all_ff, "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
      {Image({0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0x9A, 0xBC}),
       "{01EFCDAB-4523-8967-9ABC-000000000000}"},
  };
  for (const auto& [guid, text] : cases) EXPECT_EQ(GuidToText(guid), text);
}

// Leaves the GUID untouched, so the code alone decides what CreateGuid returns.
class FixedResult : public GuidGenerator {
 public:
  explicit FixedResult(std::int32_t code) : code_(code) {}
  std::int32_t Generate(Guid*) const override { return code_; }

 private:
  std::int32_t code_;
};

TEST(CreateGuidTest, SuccessIsANonNegativeResultCode) {
  Guid guid;
  EXPECT_TRUE(CreateGuid(FixedResult(0), &guid));
  EXPECT_TRUE(CreateGuid(FixedResult(1), &guid));
  EXPECT_TRUE(CreateGuid(FixedResult(0x7FFFFFFF), &guid));
  EXPECT_FALSE(CreateGuid(FixedResult(-1), &guid));
  // The cast gives the lowest 32-bit value; with 0x7FFFFFFF above, both ends of the range are
  // covered.
  EXPECT_FALSE(CreateGuid(FixedResult(static_cast<std::int32_t>(0x80000000u)), &guid));
}

TEST(CreateGuidTest, SystemGuidsAreRandomVersionFour) {
  Guid a, b;
  ASSERT_TRUE(CreateGuid(SystemGuidGenerator(), &a));
  ASSERT_TRUE(CreateGuid(SystemGuidGenerator(), &b));
  EXPECT_NE(a, b);
  // The third group starts with the version digit 4. The fourth starts with 8, 9, A or B because
  // its top two bits are 10.
  EXPECT_TRUE(std::regex_match(GuidToText(a), std::regex("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-"
                                                         "[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}")));
}

}  // namespace
}  // namespace orvantis
