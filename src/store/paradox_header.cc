// SPDX-License-Identifier: MIT
#include "store/paradox_header.h"

namespace orvantis {

namespace {

// Decodes the start of a table file into a ParadoxHeader and rejects bytes that do not fit the
// format. ParseParadoxHeader reads the fixed little-endian values, checks their ranges, then walks
// the field list, whose position depends on the version. LooksLikeParadoxHeader runs the same
// parse and keeps only the verdict.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t U32(const std::uint8_t* p) {
  // Each byte is widened before its shift, since a high byte shifted by 24 could overflow a signed
  // int.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool KnownBlockSize(std::uint8_t kib) {
  for (std::uint8_t known : {1, 2, 3, 4, 8, 16, 32}) {
    if (kib == known) return true;
  }
  return false;
}

// Formats 4.0 and later keep a second part of the header before the fields.
std::size_t FieldListOffset(std::uint8_t version) { return version >= 5 ? 0x78 : 0x58; }

// A BCD field's size byte holds its number of decimals; it always takes 17 bytes.
std::size_t FieldLength(std::uint8_t type, std::uint8_t size) {
  return type == kParadoxBcd ? 17 : size;
}

// Formats 4.0 and later mark the first encryption word and keep the real one
// in the second part of the header.
std::uint32_t Encryption(const std::uint8_t* head, std::uint8_t version) {
  std::uint32_t first = U32(head + 0x25);
  return version >= 5 && first == 0xFF00FF00u ? U32(head + 0x5C) : first;
}

}  // namespace

std::optional<ParadoxHeader> ParseParadoxHeader(const std::uint8_t* head, std::size_t size) {
  // The fixed part has to be present before any of it is read.
  if (size < 0x58) return std::nullopt;
  ParadoxHeader header;
  header.record_size = U16(head);
  header.header_size = U16(head + 0x02);
  header.file_type = head[0x04];
  // The byte counts units of 1024: 4 gives 4096.
  header.block_size = std::size_t{head[0x05]} * 0x400;
  header.record_count = U32(head + kParadoxRecordCountAt);
  header.file_blocks = U16(head + 0x0C);
  header.first_block = U16(head + 0x0E);
  header.version = head[kParadoxVersionAt];
  header.auto_inc = U32(head + kParadoxAutoIncAt);
  std::size_t field_count = U16(head + 0x21);
  if (header.record_size == 0 || header.header_size < 0x58) return std::nullopt;
  if (header.file_type != 0 && header.file_type != 2) return std::nullopt;
  if (!KnownBlockSize(head[0x05])) return std::nullopt;
  if (header.version < 3 || header.version > 12) return std::nullopt;
  if (field_count == 0 || field_count > kParadoxMaxFields) return std::nullopt;
  std::size_t fields_at = FieldListOffset(header.version);
  // Each field takes two bytes, type then size: three fields in version 5 end at 0x78 + 6 = 0x7E.
  std::size_t fields_end = fields_at + 2 * field_count;
  if (fields_end > size || fields_end > header.header_size) return std::nullopt;
  // Must follow the bounds check above: from version 5 on, the field list starts past 0x5C + 4, so
  // the second word is known to lie within `size`.
  header.encryption = Encryption(head, header.version);
  std::size_t total = 0;
  for (std::size_t i = 0; i < field_count; ++i) {
    const std::uint8_t* info = head + fields_at + 2 * i;
    header.fields.push_back({info[0], FieldLength(info[0], info[1])});
    total += header.fields.back().length;
  }
  // The field lengths must add up to the record size: lengths 10, 8 and 17 fit only a record of 35
  // bytes. This catches unrelated data that passed the range checks.
  if (total != header.record_size) return std::nullopt;
  return header;
}

bool LooksLikeParadoxHeader(const std::uint8_t* head, std::size_t size, std::uint64_t) {
  return ParseParadoxHeader(head, size).has_value();
}

}  // namespace orvantis
