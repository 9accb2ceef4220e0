// SPDX-License-Identifier: MIT
// What a GUID needs of one field of the first record, as one result column of
// the read: whether it is blank, the kind of a value that is not bytes, the
// length of one that is, and the bytes themselves only when they are the 16
// of a GUID. A field of any size costs no more than its header: SQLite's
// typeof() and length() of a column look at the record's header alone, and
// the value itself is fetched only when it is 16 bytes long.
#pragma once

#include <sqlite3.h>

#include <string>

#include "store/engine.h"

namespace orvantis::sqlite {

// The result column for the field `quoted_name` (an SQL identifier, quoted).
std::string FieldDigestSql(const std::string& quoted_name);

// The field's value from its result column `column` of `statement`, which
// stands on a row.
FieldValue FieldValueOfDigest(sqlite3_stmt* statement, int column);

}  // namespace orvantis::sqlite
