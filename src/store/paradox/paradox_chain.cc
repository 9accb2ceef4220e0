// SPDX-License-Identifier: MIT
#include "store/paradox/paradox_chain.h"

namespace orvantis::paradox {

namespace {

// Checks a table's block chain against its header and the file's size, reading bytes through the
// caller's callbacks. Both entry points test the header first, then a block's place, and only then
// read that block, because the reader takes only ranges inside the file. FindChainDamage follows
// the links from the first block until 0 and adds up the records, while ReadFirstRecord judges by
// the first block alone and copies one record out of it. Damage comes back as text, and an empty
// string means that none was found.
constexpr std::size_t kBlockHead = 6;  // next, previous, bytes in use after the first record

struct BlockHead {
  std::uint16_t next = 0;
  std::int16_t more_bytes = 0;  // -record size in a block without records
};

// The first `size` bytes of block `number`, decrypted: an encrypted block is
// read whole, since it is decrypted as a whole.
std::vector<std::uint8_t> ReadBlockStart(const ParadoxHeader& header, std::uint32_t number,
                                         std::size_t size, const ReadBytes& read,
                                         const DecryptBlock& decrypt) {
  // `size` must not exceed the block size, or the resize below would add zeros; FindHeaderDamage
  // ensures this for both callers.
  std::vector<std::uint8_t> bytes(decrypt ? header.block_size : size);
  read(header.BlockOffset(number), bytes.size(), bytes.data());
  if (decrypt) decrypt(bytes.data(), bytes.size(), number);
  bytes.resize(size);
  return bytes;
}

// Both numbers are little-endian. Bytes 2 and 3, the previous block's number, are skipped, so
// backward links are not checked.
BlockHead HeadOf(const std::vector<std::uint8_t>& bytes) {
  BlockHead head;
  head.next = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  head.more_bytes = static_cast<std::int16_t>(bytes[4] | bytes[5] << 8);
  return head;
}

// The records in a block, or -1 when its head is not one of a sound block.
long RecordsIn(const ParadoxHeader& header, const BlockHead& head) {
  long more = head.more_bytes;
  long size = static_cast<long>(header.record_size);
  // With records of 100 bytes, 200 more bytes mean 3 records and 250 are refused. A block without
  // records is refused too, since its count is negative.
  if (more < 0 || more % size != 0) return -1;
  // The subtraction cannot wrap once FindHeaderDamage has passed. A block of 2048 bytes has 2042
  // for records: 20 of 100 bytes fit, 21 do not.
  if (static_cast<std::size_t>(more + size) > header.block_size - kBlockHead) return -1;
  return more / size + 1;
}

// Why the header cannot describe the file, or "".
std::string FindHeaderDamage(const ParadoxHeader& header, std::uint64_t file_size) {
  if (header.header_size > file_size) return "its header is longer than the file";
  if (header.record_size + kBlockHead > header.block_size) {
    return "its records are larger than its blocks";
  }
  return "";
}

// Why the chain cannot go on at block `number`, which follows `blocks` others,
// or "".
std::string FindPlaceDamage(const ParadoxHeader& header, std::uint64_t file_size,
                            std::uint32_t number, std::size_t blocks) {
  // This bound also keeps `number` a valid index into FindChainDamage's `seen`.
  if (number > header.file_blocks) return "its block chain leads past its last block";
  // The whole block must fit, even where only its head will be read.
  if (header.BlockOffset(number) + header.block_size > file_size) {
    return blocks == 0 ? "its first block lies outside the file"
                       : "its block chain leads past the end of the file";
  }
  return "";
}

// `more` marks `records` as a lower bound, for a chain that was not followed to its end.
std::string CountDamage(std::uint64_t records, const ParadoxHeader& header, bool more) {
  return std::string("its blocks hold ") + (more ? "more than " : "") + std::to_string(records) +
         " records, its header says " + std::to_string(header.record_count);
}

std::string ImpossibleSize(std::uint32_t number) {
  return "block " + std::to_string(number) + " has an impossible size";
}

}  // namespace

std::string FindChainDamage(const ParadoxHeader& header, std::uint64_t file_size,
                            const ReadBytes& read, const DecryptBlock& decrypt) {
  std::string damage = FindHeaderDamage(header, file_size);
  if (!damage.empty()) return damage;
  // Indexed by block number, with slot 0 left unused because 0 ends the chain.
  std::vector<bool> seen(std::size_t{header.file_blocks} + 1, false);
  std::uint64_t records = 0;
  std::size_t blocks = 0;
  for (std::uint32_t number = header.first_block; number != 0;) {
    damage = FindPlaceDamage(header, file_size, number, blocks);
    if (!damage.empty()) return damage;
    // No block is read twice, so the walk ends after at most `file_blocks` blocks.
    if (seen[number]) return "its block chain has a loop";
    seen[number] = true;
    ++blocks;
    BlockHead head = HeadOf(ReadBlockStart(header, number, kBlockHead, read, decrypt));
    long in_block = RecordsIn(header, head);
    if (in_block < 0) return ImpossibleSize(number);
    records += static_cast<std::uint64_t>(in_block);
    number = head.next;
  }
  if (records != header.record_count) return CountDamage(records, header, false);
  return "";
}

std::string ReadFirstRecord(const ParadoxHeader& header, std::uint64_t file_size,
                            const ReadBytes& read, const DecryptBlock& decrypt,
                            std::vector<std::uint8_t>* record) {
  // Cleared first, so that a return with damage leaves no old record behind.
  record->clear();
  std::string damage = FindHeaderDamage(header, file_size);
  if (!damage.empty()) return damage;
  const std::uint32_t first = header.first_block;
  if (first == 0) return header.record_count == 0 ? "" : CountDamage(0, header, false);
  damage = FindPlaceDamage(header, file_size, first, 0);
  if (!damage.empty()) return damage;
  std::vector<std::uint8_t> start =
      ReadBlockStart(header, first, kBlockHead + header.record_size, read, decrypt);
  BlockHead head = HeadOf(start);
  long in_block = RecordsIn(header, head);
  if (in_block < 0) return ImpossibleSize(first);
  const auto records = static_cast<std::uint64_t>(in_block);
  // Only a block that leads to itself is caught here; longer loops need the full walk.
  if (head.next == first) return "its block chain has a loop";
  if (head.next == 0 && records != header.record_count) return CountDamage(records, header, false);
  if (head.next != 0) {
    damage = FindPlaceDamage(header, file_size, head.next, 1);
    if (!damage.empty()) return damage;
    // The next block holds one record at least.
    if (records >= header.record_count) return CountDamage(records, header, true);
  }
  // `start` holds the head and exactly one record, so the rest after the head is that record.
  record->assign(start.begin() + kBlockHead, start.end());
  return "";
}

}  // namespace orvantis::paradox
