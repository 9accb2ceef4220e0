// SPDX-License-Identifier: MIT
#include "store/guid_table.h"

#include <strings.h>

namespace orvantis {

std::string TableStem(std::string_view file_name) {
  std::string_view::size_type dot = file_name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(file_name);
  return std::string(file_name.substr(0, dot));
}

std::string SlotColumnDefinition(const std::string& slot, const std::string& type,
                                 std::string_view key) {
  // With slot "Slot" and type INTEGER this gives Slot INTEGER NOT NULL DEFAULT 1 PRIMARY KEY CHECK
  // (Slot = 1). NOT NULL is needed because SQL lets a NULL pass a CHECK, and many databases admit
  // several NULLs under UNIQUE.
  return slot + " " + type + " NOT NULL DEFAULT 1 " + std::string(key) + " CHECK (" + slot +
         " = 1)";
}

std::string GuardedShapeDifference(const std::vector<FieldDef>& fields, bool slot_is_key) {
  std::vector<std::string> differences;
  const FieldDef* data = nullptr;
  for (const FieldDef& field : fields) {
    // Letter case is ignored, so a field reported as DATA counts too. The pointer goes into the
    // caller's vector, and the last match wins.
    if (strcasecmp(field.name.c_str(), std::string(kGuidField).c_str()) == 0) data = &field;
  }
  if (data == nullptr) {
    differences.push_back("it has no field " + std::string(kGuidField));
  } else if (!data->unsuitable.empty()) {
    // The message spells the field as the table does, with the engine's own reason after it.
    differences.push_back("its field " + data->name + " cannot hold 16 bytes: " + data->unsuitable);
  }
  if (!slot_is_key) {
    differences.push_back("it has no key " + std::string(kSlotColumn) + " that admits one record");
  }
  std::string text;
  // The separator goes only before the second and later differences, so no difference leaves the
  // text empty.
  for (const std::string& difference : differences) text += (text.empty() ? "" : "; ") + difference;
  return text;
}

std::string AlreadyThere(const std::string& table, const std::string& where) {
  return "The GUID table " + table + " is already there" + where + ", of the shape that " +
         "create-table makes; it is left as it is";
}

}  // namespace orvantis
