// SPDX-License-Identifier: MIT
// The field names of a Paradox table, read from its header as the engine
// library reads them: after the field list, the table name's pointer, one
// pointer per field and the table name, each name ends with a zero byte.
// Names are bytes in the table's code page and stay so: nothing converts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/paradox_header.h"

namespace orvantis::paradox {

// The names of the fields of `header`, from `head` (the file's first
// `header.header_size` bytes or more), or nothing when they do not end inside
// the header.
std::optional<std::vector<std::string>> ReadFieldNames(const ParadoxHeader& header,
                                                       const std::vector<std::uint8_t>& head);

}  // namespace orvantis::paradox
