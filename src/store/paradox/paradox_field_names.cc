// SPDX-License-Identifier: MIT
#include "store/paradox/paradox_field_names.h"

#include <algorithm>

namespace orvantis::paradox {

namespace {

// Where the field list starts: after the fixed part, which formats 4.0 and
// later extend by 0x20 bytes.
std::size_t FieldListAt(const ParadoxHeader& header) { return header.version >= 5 ? 0x78 : 0x58; }

// Format 7's table name is a path; the others' are DOS names.
std::size_t TableNameSize(const ParadoxHeader& header) { return header.version == 12 ? 261 : 79; }

// The engine library reads at most this many bytes of a name and goes on with
// the next one from there, ended or not.
constexpr std::size_t kLongestName = 299;

}  // namespace

std::optional<std::vector<std::string>> ReadFieldNames(const ParadoxHeader& header,
                                                       const std::vector<std::uint8_t>& head) {
  const std::size_t fields = header.fields.size();
  std::size_t at = FieldListAt(header) + 2 * fields + 4 + 4 * fields + TableNameSize(header);
  const std::size_t end = std::min(head.size(), header.header_size);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < fields; ++i) {
    std::string name;
    while (name.size() < kLongestName && at < end && head[at] != 0) name += char(head[at++]);
    if (name.size() < kLongestName) {
      if (at >= end) return std::nullopt;
      ++at;  // the zero byte
    }
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace orvantis::paradox
