// SPDX-License-Identifier: MIT
// The structure of a Paradox table file, checked by the engine itself: the
// engine library loops forever on a block chain with a loop, reads garbage
// past the end of a short file, and prints to standard error when the records
// that it counts in the blocks differ from the header's count. A read goes no
// further than the first block of the chain, which the header names: its time
// does not grow with the table. The whole chain is walked before a write only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// Sets `record` to the table's first record in storage order (the first of
// the first block in the chain; for a keyed table the lowest key), or clears it
// for a table without records. Returns why the file is damaged as far as that
// block shows it, or "": its header fits in the file, the first block lies
// inside it, is sound, does not lead to itself or past the file, and holds as
// many records as the header says when it is the only one, fewer when another
// follows. Damage further along the chain is left to FindChainDamage.
std::string ReadFirstRecord(const ParadoxHeader& header, std::uint64_t file_size,
                            const ReadBytes& read, const DecryptBlock& decrypt,
                            std::vector<std::uint8_t>* record);

}  // namespace orvantis::paradox
