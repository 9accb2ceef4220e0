// SPDX-License-Identifier: MIT
// A table of a PostgreSQL data source: its description from the catalogs (one
// round trip, which is also the existence test, and which reads the first
// record too when the table has the usual shape) and the open table.
#pragma once

#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/engine.h"
#include "store/postgresql/postgresql_result.h"

namespace orvantis::postgresql {

struct TableShape {
  bool present = false;
  std::string quoted_name;   // found in the search path, as the existence test found it
  bool read_only = false;    // a read-only transaction on a primary, or no INSERT privilege
  bool in_recovery = false;  // the server is a standby: the first write goes to the primary
  std::vector<FieldDef> fields;
  std::vector<bool> is_bytes;  // per field: bytea, the one type that can hold a GUID
  std::string order_by;        // the primary key's columns, or "" for storage order
};

// "scid.db" names the table scid: a server has no file types.
std::string ServerTableName(const std::string& table_name);

// Looks the table up in the connection's search path. Absent only when the name
// finds nothing; every error of the server is a failure.
TableShape DescribeTable(PGconn* connection, const std::string& table_name);

// The description, and the first record read in the same round trip when the
// table has the usual shape (the bytea field first and no other, no primary
// key), as the data-source tool makes it; the record is null for any other
// shape, and when reading it failed (it is then read again, and fails with its
// own message).
struct DescribedTable {
  TableShape shape;
  ResultHandle first_record;
};
DescribedTable DescribeTableReadingAhead(PGconn* connection, const std::string& table_name);

// The query of the first record. Of each bytea field only its length and its
// first 16 bytes travel; fields of other types are never fetched. Primary-key
// order where there is a key, else the first record as stored.
std::string FirstRecordQuery(PGconn* connection, const TableShape& shape);

// A session on the data source's primary server, for a first write that a
// standby cannot take; fails with the reason when none is reached.
using OpenPrimary = std::function<ConnectionHandle()>;

// Opens a present table with its first record current: `first_record` when
// it was read ahead. `connection` must outlive the cursor. The table is the
// one that `table_name` names; where `shape` says that the server is a
// standby, the first write goes through `open_primary`.
std::unique_ptr<Cursor> OpenTable(PGconn* connection, const std::string& table_name,
                                  TableShape shape, ResultHandle first_record,
                                  OpenPrimary open_primary);

}  // namespace orvantis::postgresql
