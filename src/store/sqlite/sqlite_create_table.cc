// SPDX-License-Identifier: MIT
#include <sqlite3.h>

#include <memory>
#include <string>

#include "runtime/exception.h"
#include "store/guid_table.h"
#include "store/sqlite/sqlite_engine.h"

namespace orvantis::sqlite {

namespace {

// Closes the database, whatever happened to it.
struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

}  // namespace

void CreateSqliteTable(const std::string& path) {
  sqlite3* opened = nullptr;
  // The program's file names are UTF-8 on Windows too, the form that SQLite takes.
  int code =
      sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, DatabaseCloser> db(opened);
  if (code != SQLITE_OK) throw Exception("Cannot create " + path + ": " + sqlite3_errmsg(opened));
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
}

}  // namespace orvantis::sqlite
