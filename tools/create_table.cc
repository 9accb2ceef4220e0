// SPDX-License-Identifier: MIT
#include <sqlite3.h>

#include <iostream>

#include "desktop/terminal_prompts.h"
#include "store/connect.h"
#include "store/data_source.h"
#include "store/data_source_kinds.h"
#include "store/file_system.h"
#include "store/odbc/odbc_create_table.h"
#include "store/table_file.h"
#include "tools/commands.h"
#include "tools/postgresql_source.h"

namespace orvantis::tool {

namespace {

// An ODBC data source's GUID table, in the driver's own binary type.
int CreateOdbcTable(const DataSource& source) {
  EngineServices services;
  services.prompts = &ProgramPrompts();
  std::string created = odbc::CreateGuidTable(source, services);
  std::cout << "Created the empty GUID table " << created << " in data source '" << source.name
            << "'\n";
  return 0;
}

int CreateFileTable(const DataSource& source) {
  std::string dir = source.path.empty() ? "." : source.path;
  if (std::optional<std::string> existing = FindTableFile(dir, "scid.db")) {
    throw Exception("A table file already exists: " + *existing);
  }
  std::string path = JoinPath(dir, "scid.db");
  sqlite3* db = nullptr;
  // The program's file names are UTF-8 on Windows too, the form that SQLite takes.
  int code =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::string error;
  if (code == SQLITE_OK) {
    // One 16-byte binary field; the check keeps other software from storing
    // anything else in it. The key Slot, which every record takes by default
    // as 1 and which admits 1 only, refuses a second record by itself, even
    // from a writer that missed the write lock. INT, not INTEGER: a column
    // declared INTEGER PRIMARY KEY is the row id, which takes a fresh number
    // instead of the default.
    const char* sql =
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE scid (Data BLOB CHECK (Data IS NULL OR "
        "(typeof(Data) = 'blob' AND length(Data) = 16)), "
        "Slot INT NOT NULL DEFAULT 1 PRIMARY KEY CHECK (Slot = 1))";
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      error = message != nullptr ? message : "unknown error";
    }
    sqlite3_free(message);
  } else {
    error = sqlite3_errmsg(db);
  }
  sqlite3_close(db);
  if (!error.empty()) throw Exception("Cannot create " + path + ": " + error);
  std::cout << "Created the empty GUID table " << path << "\n";
  return 0;
}

}  // namespace

int CreateTable(const CommandLine& line) {
  DataSource source = LookUpDataSource(line.operands[0]);
  const DataSourceKind* kind = FindDataSourceKind(source.type);
  if (kind != nullptr && kind->folder) return CreateFileTable(source);
  // A server's table is made by its engine's own code, in the server's types.
  if (source.type == "POSTGRESQL") return CreatePostgresqlTable(source);
  if (source.type == "ODBC") return CreateOdbcTable(source);
  throw Exception("create-table does not support data sources of type " + source.type);
}

}  // namespace orvantis::tool
