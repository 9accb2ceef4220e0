// SPDX-License-Identifier: MIT
// Fuzz target: the Paradox header and block-chain checks, the first record's
// read and the field names on any file. They never read outside the file, end
// on every chain (loops included), and a header that they accept describes
// fields that fill its records exactly; a first record is as long as a record,
// and there is one name for each field.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "store/paradox/paradox_chain.h"
#include "store/paradox/paradox_field_names.h"
#include "store/paradox_header.h"

using orvantis::kParadoxHeaderPeek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<orvantis::ParadoxHeader> header =
      orvantis::ParseParadoxHeader(data, std::min(size, kParadoxHeaderPeek));
  if (!header) return 0;
  std::size_t total = 0;
  for (const orvantis::ParadoxField& field : header->fields) total += field.length;
  if (header->fields.empty() || total != header->record_size) abort();
  orvantis::paradox::ReadBytes read = [&](std::uint64_t offset, std::size_t length,
                                          std::uint8_t* out) {
    if (offset > size || length > size - offset) abort();  // outside the file
    std::memcpy(out, data + offset, length);
  };
  // An encrypted table's blocks are read whole, to be decrypted.
  const orvantis::paradox::DecryptBlock decrypts[] = {
      nullptr, [](std::uint8_t*, std::size_t, std::uint32_t) {}};
  for (const orvantis::paradox::DecryptBlock& decrypt : decrypts) {
    orvantis::paradox::FindChainDamage(*header, size, read, decrypt);
    std::vector<std::uint8_t> record;
    std::string damage = orvantis::paradox::ReadFirstRecord(*header, size, read, decrypt, &record);
    if (damage.empty() && !record.empty() && record.size() != header->record_size) abort();
  }
  std::vector<std::uint8_t> head(data, data + std::min(size, header->header_size));
  std::optional<std::vector<std::string>> names = orvantis::paradox::ReadFieldNames(*header, head);
  if (names && names->size() != header->fields.size()) abort();
  return 0;
}
