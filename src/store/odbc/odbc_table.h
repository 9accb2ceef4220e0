// SPDX-License-Identifier: MIT
// A table of an ODBC data source, found with the catalog functions (never by
// a statement that could fail), and its open cursor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/deadline.h"
#include "store/engine.h"
#include "store/odbc/odbc_dialect.h"
#include "store/odbc/odbc_handles.h"

namespace orvantis::odbc {

struct TableShape {
  bool present = false;
  std::string schema;       // where the catalog found it; "" without schemas
  std::string name;         // as the catalog spells it
  std::string quoted_name;  // as statements name it: schema-qualified where schemas are used
  std::vector<FieldDef> fields;
  std::vector<SQLSMALLINT> types;  // per field: its SQL data type
  std::string order_by;            // the primary key's columns, or "" for storage order
};

bool IsBinaryType(SQLSMALLINT type);

// Looks the table up with SQLTables in the default catalog, in the schema where
// the server finds the name unqualified (where the dialect can ask, else the
// default schema). Absent when nothing matches; more than one match is a
// failure.
TableShape DescribeTable(Link& link, const Dialect& dialect, const std::string& table_name);

// Opens a present table with its first record current. `link`, `dialect`
// and `deadline` must outlive the cursor. `reconnect` replaces `link` with a
// new connection to the same data source, after its session was lost.
std::unique_ptr<Cursor> OpenTable(Link& link, const Dialect& dialect, const Deadline& deadline,
                                  TableShape shape, std::function<void()> reconnect);

}  // namespace orvantis::odbc
