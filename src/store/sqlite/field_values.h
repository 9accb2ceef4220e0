// SPDX-License-Identifier: MIT
// What a GUID needs of one field of the first record, from one result column
// of the read: whether it is blank, the kind of a value that is not bytes, the
// length of bytes, and the bytes themselves when they are the 16 of a GUID.
//
// The read fetches the fields' values themselves while each is short (SQLite
// refuses a longer one before reading it, see kShortValue); a table that holds
// a longer one is read again through each field's digest, which costs no more
// than the record's header: SQLite's typeof() and length() of a column look at
// the header alone, and the value is fetched only when it is 16 bytes long.
#pragma once

#include <sqlite3.h>

#include <string>

#include "store/engine.h"

namespace orvantis::sqlite {

// The longest value that the read fetches whole, in bytes: far below a
// record's memory, and above any page's share of one.
constexpr int kShortValue = 4096;

// The field's value from `column` of `statement`, which stands on a row and
// names the field itself.
FieldValue FieldValueOfColumn(sqlite3_stmt* statement, int column);

// The result column of the digest of the field `quoted_name` (an SQL
// identifier, quoted).
std::string FieldDigestSql(const std::string& quoted_name);

// The field's value from its digest in `column` of `statement`, which stands
// on a row.
FieldValue FieldValueOfDigest(sqlite3_stmt* statement, int column);

}  // namespace orvantis::sqlite
