// SPDX-License-Identifier: MIT
#include "store/paradox/paradox_chain.h"

#include <vector>

namespace orvantis::paradox {

namespace {

constexpr std::size_t kBlockHead = 6;  // next, previous, bytes in use after the first record

struct BlockHead {
  std::uint16_t next = 0;
  std::int16_t more_bytes = 0;  // -record size in a block without records
};

BlockHead ReadBlockHead(const ParadoxHeader& header, std::uint32_t number, const ReadBytes& read,
                        const DecryptBlock& decrypt) {
  // Decryption works on a whole block, so the six bytes of the head are enough only for a plain
  // table.
  std::vector<std::uint8_t> bytes(decrypt ? header.block_size : kBlockHead);
  read(header.BlockOffset(number), bytes.size(), bytes.data());
  if (decrypt) decrypt(bytes.data(), bytes.size(), number);
  BlockHead head;
  // Both numbers are little-endian. Bytes 2 and 3, the link to the previous block, are not looked
  // at.
  head.next = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  head.more_bytes = static_cast<std::int16_t>(bytes[4] | bytes[5] << 8);
  return head;
}

// The records in a block, or -1 when its head is not one of a sound block.
long RecordsIn(const ParadoxHeader& header, const BlockHead& head) {
  // The head leaves out the first record: with records of 100 bytes, 300 more bytes mean 4
  // records. A block without records has a negative number here and gives -1.
  long more = head.more_bytes;
  long size = static_cast<long>(header.record_size);
  if (more < 0 || more % size != 0) return -1;
  // In a block of 2,048 bytes, 2,042 are left for records: 1,900 + 100 fits, 2,000 + 100 does not.
  if (static_cast<std::size_t>(more + size) > header.block_size - kBlockHead) return -1;
  return more / size + 1;
}

}  // namespace

std::string FindChainDamage(const ParadoxHeader& header, std::uint64_t file_size,
                            const ReadBytes& read, const DecryptBlock& decrypt) {
  if (header.header_size > file_size) return "its header is longer than the file";
  // This also keeps `block_size - kBlockHead` in RecordsIn from wrapping below zero.
  if (header.record_size + kBlockHead > header.block_size) {
    return "its records are larger than its blocks";
  }
  // Blocks count from 1 and 0 ends the chain, so slot 0 stays unused.
  std::vector<bool> seen(std::size_t{header.file_blocks} + 1, false);
  std::uint64_t records = 0;
  std::size_t blocks = 0;
  for (std::uint32_t number = header.first_block; number != 0;) {
    // Must come before `seen[number]`, which has no slot for a higher number.
    if (number > header.file_blocks) return "its block chain leads past its last block";
    // `read` may only be asked for bytes inside the file, so the whole block is checked before its
    // head is read.
    if (header.BlockOffset(number) + header.block_size > file_size) {
      return blocks == 0 ? "its first block lies outside the file"
                         : "its block chain leads past the end of the file";
    }
    // As no block is visited twice, the walk ends after at most `file_blocks` steps.
    if (seen[number]) return "its block chain has a loop";
    seen[number] = true;
    ++blocks;
    BlockHead head = ReadBlockHead(header, number, read, decrypt);
    long in_block = RecordsIn(header, head);
    if (in_block < 0) return "block " + std::to_string(number) + " has an impossible size";
    records += static_cast<std::uint64_t>(in_block);
    number = head.next;
  }
  // A table with no first block skips the loop and passes only with a record count of 0.
  if (records != header.record_count) {
    return "its blocks hold " + std::to_string(records) + " records, its header says " +
           std::to_string(header.record_count);
  }
  return "";
}

}  // namespace orvantis::paradox
