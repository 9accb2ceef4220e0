// SPDX-License-Identifier: MIT
#include "store/sqlite/field_values.h"

#include <cstring>

namespace orvantis::sqlite {

namespace {

// SQLite's name of the kind of a value that is neither blank nor bytes, as
// typeof() gives it.
const char* KindOf(int type) {
  if (type == SQLITE_INTEGER) return "integer";
  return type == SQLITE_FLOAT ? "real" : "text";
}

void TakeBytes(sqlite3_stmt* statement, int column, FieldValue* value) {
  value->blank = false;
  value->length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  if (value->length == value->head.size()) {
    std::memcpy(value->head.data(), sqlite3_column_blob(statement, column), value->head.size());
  }
}

}  // namespace

FieldValue FieldValueOfColumn(sqlite3_stmt* statement, int column) {
  FieldValue value;
  int type = sqlite3_column_type(statement, column);
  if (type == SQLITE_BLOB) {
    TakeBytes(statement, column, &value);
  } else if (type != SQLITE_NULL) {
    value.blank = false;
    value.unsuitable_kind = KindOf(type);
    value.length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  }
  return value;
}

// One column per field, so that a table of as many fields as SQLite allows
// still fits in one result row. Its kind tells what it is:
//   NULL     the field is blank;
//   BLOB     the field's 16 bytes;
//   INTEGER  the length of bytes that are not 16 long;
//   TEXT     the kind of a value that is not bytes ("text", "integer", "real").
std::string FieldDigestSql(const std::string& quoted_name) {
  const std::string& c = quoted_name;
  return "CASE typeof(" + c + ") WHEN 'null' THEN NULL WHEN 'blob' THEN CASE length(" + c +
         ") WHEN 16 THEN " + c + " ELSE length(" + c + ") END ELSE typeof(" + c + ") END";
}

FieldValue FieldValueOfDigest(sqlite3_stmt* statement, int column) {
  FieldValue value;
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      break;
    case SQLITE_BLOB:
      TakeBytes(statement, column, &value);
      break;
    case SQLITE_INTEGER:
      value.blank = false;
      value.length = static_cast<std::size_t>(sqlite3_column_int64(statement, column));
      break;
    default:
      value.blank = false;
      value.unsuitable_kind = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      break;
  }
  return value;
}

}  // namespace orvantis::sqlite
