// SPDX-License-Identifier: MIT
// The first record of a Paradox table of many blocks, which the block chain
// orders: the header names the chain's first block, which need not be the
// first in the file (software that inserts or deletes records relinks blocks
// where they lie). Tables made with pxlib, their blocks then moved as such
// software leaves them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "paradox_tables.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

std::uint16_t Get16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

void Put16(std::string& bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

// `table` (blocks 1 to k chained in file order, as pxlib writes them) with its
// j-th block of the chain moved to file block chain[j], and the header and the
// block heads linked to match.
std::string MoveBlocks(const std::string& table, const std::vector<std::size_t>& chain) {
  const std::size_t header_size = Get16(table, 0x02);
  const std::size_t block_size = static_cast<std::size_t>(table[0x05]) * 1024;
  auto at = [&](std::size_t number) { return header_size + (number - 1) * block_size; };
  std::string moved = table;
  for (std::size_t j = 0; j < chain.size(); ++j) {
    std::string block = table.substr(at(j + 1), block_size);
    Put16(block, 0, j + 1 < chain.size() ? chain[j + 1] : 0);  // next
    Put16(block, 2, j > 0 ? chain[j - 1] : 0);                 // previous
    moved.replace(at(chain[j]), block_size, block);
  }
  Put16(moved, 0x0E, chain.front());  // the first block in use
  Put16(moved, 0x10, chain.back());   // the last
  return moved;
}

struct ChainCase {
  const char* name;
  // The file block of each block of the chain, in chain order, for k blocks.
  std::function<std::vector<std::size_t>(std::size_t k)> chain;
};

void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

class ParadoxChainTest : public testing::TestWithParam<ChainCase> {};

// A run shows the first record of the chain's first block.
TEST_P(ParadoxChainTest, ARunShowsTheFirstRecordOfTheChain) {
  Sandbox sandbox;
  const std::string path = sandbox.TablePath();
  std::vector<std::string> records;
  for (int i = 0; i < 700; ++i) {  // three blocks at least of pxlib's size
    std::string data = CountingImage();
    data[0] = static_cast<char>(0xA0 + i % 16);
    data[1] = static_cast<char>(i & 0xFF);
    data[2] = static_cast<char>(i >> 8);
    records.push_back(data);
  }
  MakeParadoxTable(path, Table(kDataOnly, records));
  const std::string made = ReadFile(path);
  const std::size_t blocks = Get16(made, 0x0C);
  ASSERT_GE(blocks, 3u);
  ASSERT_EQ(Get16(made, 0x0E), 1u) << "pxlib's chain starts elsewhere";
  WriteFile(path, MoveBlocks(made, GetParam().chain(blocks)));
  // pxlib follows the chain to the same records in the same order.
  ASSERT_EQ(ReadParadoxRecords(path), records);
  const std::string before = ReadFile(path);

  RunResult run = sandbox.RunGuid("");
  EXPECT_EQ(Hex(ImageOf(ShownGuid(run))), Hex(records[0])) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(path), before);
}

INSTANTIATE_TEST_SUITE_P(Paradox, ParadoxChainTest,
                         testing::Values(ChainCase{"InFileOrder",
                                                   [](std::size_t k) {
                                                     std::vector<std::size_t> chain;
                                                     for (std::size_t b = 1; b <= k; ++b)
                                                       chain.push_back(b);
                                                     return chain;
                                                   }},
                                         ChainCase{"Reversed",
                                                   [](std::size_t k) {
                                                     std::vector<std::size_t> chain;
                                                     for (std::size_t b = k; b >= 1; --b)
                                                       chain.push_back(b);
                                                     return chain;
                                                   }},
                                         ChainCase{"StartingAtTheLastBlock",
                                                   [](std::size_t k) {
                                                     std::vector<std::size_t> chain = {k};
                                                     for (std::size_t b = 1; b < k; ++b)
                                                       chain.push_back(b);
                                                     return chain;
                                                   }},
                                         ChainCase{"StartingInTheMiddle",
                                                   [](std::size_t k) {
                                                     std::vector<std::size_t> chain;
                                                     for (std::size_t b = 2; b <= k; ++b)
                                                       chain.push_back(b);
                                                     chain.push_back(1);
                                                     return chain;
                                                   }}),
                         [](const testing::TestParamInfo<ChainCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvantis::test
