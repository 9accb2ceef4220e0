// SPDX-License-Identifier: MIT
#include "store/server/server_text.h"

#include "store/guid_table.h"

namespace orvantis {

// Trims server texts from the end of its own copy, testing for emptiness before each look at the
// last character; table names are left to TableStem.
std::string WithoutTrailingLineBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string WithoutFullStops(std::string text) {
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string ServerTableName(const std::string& table_name) { return TableStem(table_name); }

}  // namespace orvantis
