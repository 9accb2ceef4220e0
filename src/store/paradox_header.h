// SPDX-License-Identifier: MIT
// The header of a Paradox table file: its fixed part and its field list, read
// from the first bytes of the file before any engine sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvantis {

// Enough for the fixed part and the field list of the most fields a table has.
inline constexpr std::size_t kParadoxMaxFields = 255;
inline constexpr std::size_t kParadoxHeaderPeek = 0x78 + 2 * kParadoxMaxFields;

// Offsets of the header values that adding the first record changes.
inline constexpr std::size_t kParadoxRecordCountAt = 0x06;  // 4 bytes
inline constexpr std::size_t kParadoxNextBlockAt = 0x0A;    // 2 bytes each, to 0x11:
                                                            // next, count, first, last
inline constexpr std::size_t kParadoxBlockFieldsEnd = 0x12;
inline constexpr std::size_t kParadoxAutoIncAt = 0x49;  // 4 bytes
inline constexpr std::size_t kParadoxVersionAt = 0x39;

// Field types that this program tells apart.
inline constexpr std::uint8_t kParadoxBytes = 0x18;
inline constexpr std::uint8_t kParadoxAutoInc = 0x16;
inline constexpr std::uint8_t kParadoxBcd = 0x17;

struct ParadoxField {
  std::uint8_t type = 0;
  std::size_t length = 0;  // bytes in a record
};

struct ParadoxHeader {
  std::size_t record_size = 0;
  std::size_t header_size = 0;
  std::uint8_t file_type = 0;
  std::size_t block_size = 0;
  std::uint32_t record_count = 0;
  std::uint16_t file_blocks = 0;
  std::uint16_t first_block = 0;
  std::uint8_t version = 0;      // 3 and 4 are formats 3.0 and 3.5; 5 and later are 4.0+
  std::uint32_t encryption = 0;  // non-zero for a table protected by a password
  std::uint32_t auto_inc = 0;
  std::vector<ParadoxField> fields;

  // Where block `number` (counted from 1) starts in the file.
  std::uint64_t BlockOffset(std::uint32_t number) const {
    return header_size + std::uint64_t{number - 1} * block_size;
  }
};

// The header in `head` (the first `size` bytes of the file), or nothing when
// those bytes are not the header of a Paradox table: the record size is 0, the
// header is shorter than 0x58 bytes or than its own field list, the file type
// is not 0 or 2 (a table with or without a key), the block size is not 1, 2, 3,
// 4, 8, 16 or 32 KiB, the version is not 3 to 12, there are no fields or more
// than a table can have, or the field sizes do not add up to the record size.
std::optional<ParadoxHeader> ParseParadoxHeader(const std::uint8_t* head, std::size_t size);

// True when `head` (the first `size` bytes of a file of `file_size` bytes) is
// the header of a Paradox table.
bool LooksLikeParadoxHeader(const std::uint8_t* head, std::size_t size, std::uint64_t file_size);

}  // namespace orvantis
