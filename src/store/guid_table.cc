// SPDX-License-Identifier: MIT
#include "store/guid_table.h"

namespace orvantis {

std::string TableStem(std::string_view file_name) {
  std::string_view::size_type dot = file_name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(file_name);
  return std::string(file_name.substr(0, dot));
}

std::string SlotColumnDefinition(const std::string& slot, const std::string& type,
                                 std::string_view key) {
  return slot + " " + type + " NOT NULL DEFAULT 1 " + std::string(key) + " CHECK (" + slot +
         " = 1)";
}

}  // namespace orvantis
