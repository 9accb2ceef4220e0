// SPDX-License-Identifier: MIT
// The GUID table's facts, which the program, the administrator's tool and
// every engine share: its name, its field, and the guarded shape that the
// tool gives a new table (the field Data and the key Slot that admits one
// record only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/engine.h"

namespace orvantis {

// The table as the program names it: a file of a directory data source, or,
// by its stem, a table of a database.
inline constexpr std::string_view kGuidTableFile = "scid.db";
// The field that holds the GUID's 16 bytes.
inline constexpr std::string_view kGuidField = "Data";
// The key of the guarded shape: every record takes 1 by default, and the key
// admits 1 only, so a second record is refused whatever isolation guards the
// write and on every node of a cluster.
inline constexpr std::string_view kSlotColumn = "Slot";

// The table that a file name stands for inside a database: the name up to
// its last dot ("scid.db" is scid, "a.b.db" is a.b), as a file's stem is
// commonly taken. A name whose only dot leads it (".db") is kept whole.
std::string TableStem(std::string_view file_name);

// The definition of the key column Slot of the guarded shape, for CREATE
// TABLE or ALTER TABLE ... ADD: `slot` as the statement quotes it, `type` the
// database's integer type, `key` "PRIMARY KEY", or "UNIQUE" where the table
// has a primary key already.
std::string SlotColumnDefinition(const std::string& slot, const std::string& type,
                                 std::string_view key = "PRIMARY KEY");

// What keeps a present table from the guarded shape, for the tool's
// create-table, which leaves a table of that shape as it is: "it has no field
// Data", "its field Data cannot hold 16 bytes: ...", "it has no key Slot that
// admits one record", joined by "; ". Empty for that shape. `fields` as the
// engine describes them; `slot_is_key` whether Slot is the table's key.
std::string GuardedShapeDifference(const std::vector<FieldDef>& fields, bool slot_is_key);

// The tool's words for a table of the guarded shape that is there already.
std::string AlreadyThere(const std::string& table, const std::string& where);

}  // namespace orvantis
