// SPDX-License-Identifier: MIT
#include <ctype.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/exception.h"
#include "store/guid_table.h"
#include "store/sqlite/sqlite_engine.h"

namespace orvantis::sqlite {

namespace {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// Closes the database, whatever happened to it.
struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// The fields of the table `stem` as create-table judges them, and whether Slot
// alone is its key; nothing when the file holds no such table.
std::optional<std::vector<FieldDef>> FieldsOf(sqlite3* db, const std::string& stem,
                                              bool* slot_is_key) {
  sqlite3_stmt* prepared = nullptr;
  std::string sql = "SELECT name, type, pk FROM pragma_table_info(?1)";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
    throw Exception(std::string("Cannot read the table's shape: ") + sqlite3_errmsg(db));
  }
  std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(prepared);
  sqlite3_bind_text(prepared, 1, stem.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<FieldDef> fields;
  int keys = 0;
  bool slot_key = false;
  int code;
  while ((code = sqlite3_step(prepared)) == SQLITE_ROW) {
    FieldDef field;
    field.name = reinterpret_cast<const char*>(sqlite3_column_text(prepared, 0));
    std::string type = Upper(reinterpret_cast<const char*>(sqlite3_column_text(prepared, 1)));
    // A column of BLOB affinity keeps the bytes that it is given; any other
    // turns some of them into text or numbers.
    if (!type.empty() && type.find("BLOB") == std::string::npos) {
      field.unsuitable = "it is declared " + type + ", not BLOB";
    }
    if (sqlite3_column_int(prepared, 2) > 0) {
      ++keys;
      slot_key = slot_key || Upper(field.name) == Upper(std::string(kSlotColumn));
    }
    fields.push_back(field);
  }
  if (code != SQLITE_DONE) {
    throw Exception(std::string("Cannot read the table's shape: ") + sqlite3_errmsg(db));
  }
  if (fields.empty()) return std::nullopt;
  *slot_is_key = slot_key && keys == 1;
  return fields;
}

}  // namespace

bool CreateSqliteTable(const std::string& path) {
  sqlite3* opened = nullptr;
  // The program's file names are UTF-8 on Windows too, the form that SQLite takes.
  int code =
      sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, DatabaseCloser> db(opened);
  if (code != SQLITE_OK) throw Exception("Cannot create " + path + ": " + sqlite3_errmsg(opened));
  bool slot_is_key = false;
  if (std::optional<std::vector<FieldDef>> fields =
          FieldsOf(db.get(), TableStem(kGuidTableFile), &slot_is_key)) {
    std::string difference = GuardedShapeDifference(*fields, slot_is_key);
    if (!difference.empty()) {
      throw Exception("A table file already exists: " + path + ", and its table " +
                      TableStem(kGuidTableFile) + " has another shape: " + difference);
    }
    return false;
  }
  // One 16-byte binary field; the check keeps other software from storing
  // anything else in it. The key Slot, which every record takes by default
  // as 1 and which admits 1 only, refuses a second record by itself, even
  // from a writer that missed the write lock. INT, not INTEGER: a column
  // declared INTEGER PRIMARY KEY is the row id, which takes a fresh number
  // instead of the default.
  const std::string data(kGuidField);
  const std::string sql = "PRAGMA synchronous=FULL;CREATE TABLE " + TableStem(kGuidTableFile) +
                          " (" + data + " BLOB CHECK (" + data + " IS NULL OR (typeof(" + data +
                          ") = 'blob' AND length(" + data + ") = 16)), " +
                          SlotColumnDefinition(std::string(kSlotColumn), "INT") + ")";
  char* message = nullptr;
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = message != nullptr ? message : "unknown error";
    sqlite3_free(message);
    throw Exception("Cannot create " + path + ": " + error);
  }
  return true;
}

}  // namespace orvantis::sqlite
