// SPDX-License-Identifier: MIT
// The check before a first record is committed. A table can accept an insert
// and keep something else, or nothing: a trigger that rewrites or blanks the
// field, a view whose trigger stores nothing, a rule that does nothing
// instead, a policy that hides the rows that it lets in. Engines read the first
// record again in the same transaction and commit only what they wrote.
#pragma once

#include <string>

#include "runtime/exception.h"
#include "store/binary16.h"
#include "store/engine.h"

namespace orvantis {

// Why the first record read back (`has_record`, with `value` in the field
// named `field_name`) is not the one that holds `written`; "" when it is.
std::string ReadBackMismatch(bool has_record, const FieldValue& value, const Binary16& written,
                             const std::string& field_name);

// The failure for such a mismatch on `table`: nothing is stored.
EDBEngineError NotKeptFailure(const std::string& table, const std::string& why);

}  // namespace orvantis
