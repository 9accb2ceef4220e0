// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_table.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "runtime/exception.h"
#include "store/postgresql/postgresql_pipeline.h"

namespace orvantis::postgresql {

namespace {

// One round trip: the name's table (to_regclass: NULL when the name finds
// nothing), whether this session can add to it, its primary key, its columns
// and whether the server is a standby (whose transactions are all read-only,
// and whose first write goes to the primary instead). The same trip turns
// synchronized scans off for its own transaction, where the server has them,
// so that a table without a key shows its first stored record, not wherever
// another scan happens to be; the setting ends with the transaction, so that
// nothing of it reaches another client through a pooler that hands this
// server session on. Few catalogs are joined: planning a join of catalogs is
// most of the time that a new session spends on this.
constexpr const char* kDescribe = R"(
SELECT r.oid IS NOT NULL,
       (current_setting('transaction_read_only') = 'on' AND NOT pg_catalog.pg_is_in_recovery())
         OR NOT has_any_column_privilege(r.oid, 'INSERT'),
       CASE WHEN current_setting('synchronize_seqscans', true) IS NOT NULL
            THEN set_config('synchronize_seqscans', 'off', true) END,
       (SELECT i.indkey::text FROM pg_catalog.pg_index i
         WHERE i.indrelid = r.oid AND i.indisprimary),
       a.attnum, a.attname, a.atttypid = 'pg_catalog.bytea'::pg_catalog.regtype,
       pg_catalog.format_type(a.atttypid, a.atttypmod),
       a.attnotnull AND NOT a.atthasdef AND a.attidentity = '' AND a.attgenerated = '',
       a.attgenerated <> '',
       pg_catalog.pg_is_in_recovery()
  FROM (SELECT pg_catalog.to_regclass($1) AS oid) r
  LEFT JOIN pg_catalog.pg_attribute a
         ON a.attrelid = r.oid AND a.attnum > 0 AND NOT a.attisdropped
 ORDER BY a.attnum)";

// A search path leaves out the schemas that the user may not use, so a table
// there looks absent. Asked only when the table is not found: a schema named
// in the search path (or the user's own, which the default path names) that
// holds a table of that name but that the user may not use.
constexpr const char* kHiddenSchema = R"(
SELECT n.nspname
  FROM pg_catalog.pg_class c
  JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
 WHERE c.relname = $1 AND NOT has_schema_privilege(n.oid, 'USAGE')
   AND (n.nspname = ANY (string_to_array(
          replace(replace(current_setting('search_path'), ' ', ''), '"', ''), ','))
        OR n.nspname = current_user)
 LIMIT 1)";

enum Column {
  kPresent,
  kReadOnly,
  kSettings,
  kKey,
  kNumber,
  kField,
  kIsBytes,
  kType,
  kRequired,
  kGenerated,
  kInRecovery
};

bool Flag(const PGresult* result, int row, int column) {
  return !PQgetisnull(result, row, column) && *PQgetvalue(result, row, column) == 't';
}

std::string Text(const PGresult* result, int row, int column) {
  return PQgetvalue(result, row, column);
}

// The primary key's columns in key order, from the index's column numbers.
std::string OrderBy(PGconn* connection, const std::string& key,
                    const std::map<int, std::string>& names) {
  std::istringstream numbers(key);
  std::string order_by;
  for (int number; numbers >> number;) {
    auto name = names.find(number);
    if (name == names.end()) continue;  // an expression: not a column of ours
    order_by +=
        (order_by.empty() ? " ORDER BY " : ", ") + QuoteIdentifier(connection, name->second);
  }
  return order_by;
}

}  // namespace

std::string ServerTableName(const std::string& table_name) {
  std::string::size_type dot = table_name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? table_name : table_name.substr(0, dot);
}

namespace {

void RefuseHiddenTable(PGconn* connection, const std::string& name) {
  ResultHandle hidden = Execute(connection, kHiddenSchema, {{name}});
  if (PQntuples(hidden.get()) > 0) {
    throw EDBEngineError("permission denied for schema " + Text(hidden.get(), 0, 0));
  }
}

// True when the read ahead (`first_records`, at most two records as stored)
// gave the first record: the first column is the one bytea column, and either
// there is no primary key (the first record as stored, of that column alone)
// or the table holds one record at most, which no order can put elsewhere (as
// the table that guards its first record by a key: Data, then that key).
bool ReadAheadFits(const TableShape& shape, const PGresult* first_records) {
  bool usual_columns = shape.present && !shape.is_bytes.empty() &&
                       std::count(shape.is_bytes.begin(), shape.is_bytes.end(), true) == 1 &&
                       shape.is_bytes[0];
  return usual_columns && (shape.order_by.empty() || PQntuples(first_records) <= 1);
}

// The shape that kDescribe's rows give for the table `name`.
TableShape ShapeOf(PGconn* connection, const std::string& name, const std::string& quoted,
                   const PGresult* rows) {
  TableShape shape;
  if (PQntuples(rows) == 0 || !Flag(rows, 0, kPresent)) {
    RefuseHiddenTable(connection, name);
    return shape;
  }
  shape.present = true;
  shape.quoted_name = quoted;
  shape.read_only = Flag(rows, 0, kReadOnly);
  shape.in_recovery = Flag(rows, 0, kInRecovery);
  std::map<int, std::string> names;
  for (int row = 0; row < PQntuples(rows); ++row) {
    if (PQgetisnull(rows, row, kNumber)) continue;  // a table without columns
    FieldDef field;
    field.name = Text(rows, row, kField);
    field.required = Flag(rows, row, kRequired);
    field.read_only = Flag(rows, row, kGenerated);
    bool is_bytes = Flag(rows, row, kIsBytes);
    if (!is_bytes) field.unsuitable = "its type is " + Text(rows, row, kType) + ", not bytea";
    names[std::stoi(Text(rows, row, kNumber))] = field.name;
    shape.fields.push_back(field);
    shape.is_bytes.push_back(is_bytes);
  }
  if (!PQgetisnull(rows, 0, kKey)) shape.order_by = OrderBy(connection, Text(rows, 0, kKey), names);
  return shape;
}

}  // namespace

TableShape DescribeTable(PGconn* connection, const std::string& table_name) {
  std::string name = ServerTableName(table_name);
  std::string quoted = QuoteIdentifier(connection, name);
  ResultHandle result = Execute(connection, kDescribe, {{quoted}});
  return ShapeOf(connection, name, quoted, result.get());
}

DescribedTable DescribeTableReadingAhead(PGconn* connection, const std::string& table_name) {
  std::string name = ServerTableName(table_name);
  std::string quoted = QuoteIdentifier(connection, name);
  // The first column is read by its place, so that the read does not depend
  // on how its name is spelt ("Data", or data when the table was made
  // without quotes); it gives what FirstRecordQuery gives wherever
  // ReadAheadFits holds.
  const std::string read_ahead =
      "SELECT octet_length(g), substring(g from 1 for 16) FROM " + quoted + " AS t (g) LIMIT 2";
  // The description runs first, in the same transaction: its settings hold
  // for the read, and its rows stay when the read fails.
  std::vector<ResultHandle> results =
      RunTogether(connection, {{kDescribe, {{quoted}}}, {read_ahead, {}, Format::kBinary}});
  if (!Succeeded(results[0].get())) {
    throw EDBEngineError(ErrorText(results[0].get(), connection));
  }
  DescribedTable described{ShapeOf(connection, name, quoted, results[0].get()), nullptr};
  if (Succeeded(results[1].get()) && ReadAheadFits(described.shape, results[1].get())) {
    described.first_record = std::move(results[1]);
  }
  return described;
}

std::string FirstRecordQuery(PGconn* connection, const TableShape& shape) {
  std::string columns;
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (!shape.is_bytes[i]) continue;
    std::string column = QuoteIdentifier(connection, shape.fields[i].name);
    columns += (columns.empty() ? "" : ", ") +
               ("octet_length(" + column + "), substring(" + column + " from 1 for 16)");
  }
  if (columns.empty()) columns = "true";
  return "SELECT " + columns + " FROM " + shape.quoted_name + shape.order_by + " LIMIT 1";
}

}  // namespace orvantis::postgresql
