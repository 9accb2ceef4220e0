// SPDX-License-Identifier: MIT
// Fuzz target: the Paradox header and block-chain checks on any file. They
// never read outside the file, end on every chain (loops included), and a
// header that they accept describes fields that fill its records exactly.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "store/paradox/paradox_chain.h"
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
  orvantis::paradox::FindChainDamage(*header, size, read, nullptr);
  // An encrypted table's blocks are read whole, to be decrypted.
  orvantis::paradox::FindChainDamage(*header, size, read,
                                     [](std::uint8_t*, std::size_t, std::uint32_t) {});
  return 0;
}
