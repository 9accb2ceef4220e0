// A table of a PostgreSQL data source: its description from the catalogs (one
// round trip, which is also the existence test) and the open table.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "store/engine.h"

namespace orvantis::postgresql {

struct TableShape {
  bool present = false;
  std::string quoted_name;  // found in the search path, as the existence test found it
  bool read_only = false;   // a read-only transaction, or no INSERT privilege
  std::vector<FieldDef> fields;
  std::vector<bool> is_bytes;  // per field: bytea, the one type that can hold a GUID
  std::string order_by;        // the primary key's columns, or "" for storage order
};

// "scid.db" names the table scid: a server has no file types.
std::string ServerTableName(const std::string& table_name);

// Looks the table up in the connection's search path. Absent only when the name
// finds nothing; every error of the server is a failure.
TableShape DescribeTable(PGconn* connection, const std::string& table_name);

// Opens a present table with its first record current. `connection` must
// outlive the cursor.
std::unique_ptr<Cursor> OpenTable(PGconn* connection, TableShape shape);

}  // namespace orvantis::postgresql
