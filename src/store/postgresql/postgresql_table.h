// SPDX-License-Identifier: MIT
// A table of a PostgreSQL data source: its description and the open table. The
// description starts from the row description of a SELECT of the table, which
// the server gives without planning anything (it is also the existence test);
// the catalogs are asked only where that cannot tell enough. For the usual
// shapes it comes in one round trip with the first record.
#pragma once

#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/deadline.h"
#include "store/engine.h"
#include "store/postgresql/postgresql_result.h"

namespace orvantis::postgresql {

struct TableShape {
  bool present = false;
  std::string quoted_name;   // found in the search path, as the existence test found it
  bool read_only = false;    // a read-only transaction on a primary, or no INSERT privilege
  bool in_recovery = false;  // the server is a standby: the first write goes to the primary
  // The server is a primary that names synchronous standbys: a record that it
  // shows is confirmed by them before the run shows it.
  bool synchronous_standbys = false;
  std::vector<FieldDef> fields;
  std::vector<bool> is_bytes;  // per field: bytea, the one type that can hold a GUID
  std::string order_by;        // the primary key's columns, or "" for storage order
};

// Looks the table up in the connection's search path. Absent only when the name
// finds nothing; every error of the server is a failure. `server_version` as
// PQserverVersion gives it chooses the catalog columns: 0 asks the connection.
TableShape DescribeTable(PGconn* connection, const Deadline& deadline,
                         const std::string& table_name, int server_version = 0);

// The description, and the first record read ahead in the same round trip
// (the table described, and the first field of its first two records read):
// the first field's value, which stands for the record wherever that field is
// the table's one bytea field. No other field's value travels, so a run's
// memory does not grow with what other tools keep beside it. A table of the
// usual shapes (that field followed by at most whole-number fields, such as
// the one-record key that the data-source tool adds) that holds exactly one
// record is described by that round trip alone; any other table is described
// from the catalogs in a second one. The record is null for any other shape,
// for several records (whose order the catalogs decide), for a value of more
// than 16 bytes, and when reading it failed: it is then read again, and fails
// with its own message.
struct ReadAhead {
  bool has_record = false;
  FieldValue first;  // the first field's value; the table's one bytea field
};
struct DescribedTable {
  TableShape shape;
  std::optional<ReadAhead> first_record;
};
DescribedTable DescribeTableReadingAhead(PGconn* connection, const Deadline& deadline,
                                         const std::string& table_name);

// The query of the first record. Of each bytea field only its length and its
// first 16 bytes travel; fields of other types are never fetched. Primary-key
// order where there is a key, else the first record as stored.
std::string FirstRecordQuery(PGconn* connection, const TableShape& shape);

// A session on the data source's primary server, for a first write that a
// standby cannot take; fails with the reason when none is reached.
using OpenPrimary = std::function<ConnectionHandle()>;

// What a run holds of its data source's synchronous standbys across its
// sessions: whether its settings require them, and whether it found a primary
// that names them. Either way, a record is shown only once a standby confirms
// it, and a primary that names none is not trusted.
struct StandbysExpected {
  bool required = false;
  bool found = false;
};

// Opens a present table with its first record current: `first_record` when
// it was read ahead. `connection` and `deadline` must outlive the cursor. The table is the
// one that `table_name` names; where `shape` says that the server is a
// standby, the first write goes through `open_primary`. `expected` is the
// run's, and must outlive the cursor.
std::unique_ptr<Cursor> OpenTable(PGconn* connection, const Deadline& deadline,
                                  const std::string& table_name, TableShape shape,
                                  std::optional<ReadAhead> first_record, OpenPrimary open_primary,
                                  StandbysExpected& expected);

}  // namespace orvantis::postgresql
