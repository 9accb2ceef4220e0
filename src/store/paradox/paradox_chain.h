// SPDX-License-Identifier: MIT
// The structure of a Paradox table file checked before the engine library reads
// it: that library loops forever on a block chain with a loop, reads garbage
// past the end of a short file, and prints to standard error when the records
// that it counts in the blocks differ from the header's count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "store/paradox_header.h"

namespace orvantis::paradox {

// Fills `out` with `size` bytes of the file from `offset`, which lie inside it.
using ReadBytes = std::function<void(std::uint64_t offset, std::size_t size, std::uint8_t* out)>;
// Turns a whole block of an encrypted table, read as it is stored, into its
// plain form; nothing is set for a table without a password.
using DecryptBlock =
    std::function<void(std::uint8_t* block, std::size_t size, std::uint32_t number)>;

// Why the file of `header` and `file_size` bytes is damaged, or "" when its
// header fits in it and its block chain starts inside it, has no loop, stays
// inside the file and holds as many records as the header says.
std::string FindChainDamage(const ParadoxHeader& header, std::uint64_t file_size,
                            const ReadBytes& read, const DecryptBlock& decrypt);

}  // namespace orvantis::paradox
