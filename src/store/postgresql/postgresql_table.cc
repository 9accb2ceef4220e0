// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_table.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "runtime/exception.h"
#include "store/postgresql/postgresql_pipeline.h"

namespace orvantis::postgresql {

namespace {

// On a session that has just started, the server spends most of a catalog
// query's time on the catalogs themselves: it loads and plans over pg_attribute
// or pg_index, which nothing else in the run needs, and that costs about twice
// the whole of a plain SELECT of the table. The row description of a parsed
// SELECT (Parse and Describe) gives the columns' names and types without any
// planning, and the settings come from functions that read the server's
// caches; the catalogs are asked only where a write or an unusual table needs
// what the row description cannot tell.

constexpr Oid kByteaOid = 17;

// Settings asked with the description: whether the server is a standby, and
// synchronized scans turned off where the server has them (for the rest of the
// session), so that a table without a key shows its first stored record, not
// wherever another scan happens to be. Only what the server's version has.
std::string SettingsQuery(int server_version) {
  std::string in_recovery = server_version >= 90000 ? "pg_catalog.pg_is_in_recovery()" : "false";
  std::string scans = server_version >= 90600
                          ? "CASE WHEN current_setting('synchronize_seqscans', true) IS NOT NULL "
                            "THEN set_config('synchronize_seqscans', 'off', false) END"
                          : "NULL";
  return "SELECT " + in_recovery + ", " + scans;
}

// The present table's columns from the catalogs, with what the row description
// cannot give: whether this session can add to the table, its primary key, and
// which columns a new record must fill or cannot set. Identity columns (from
// version 10) and generated columns (from 12) are asked only of servers that
// have them, and older servers have no such columns to miss.
std::string CatalogQuery(int server_version) {
  std::string required = "a.attnotnull AND NOT a.atthasdef";
  if (server_version >= 100000) required += " AND a.attidentity = ''";
  std::string generated = "false";
  if (server_version >= 120000) {
    required += " AND a.attgenerated = ''";
    generated = "a.attgenerated <> ''";
  }
  std::string may_insert = server_version >= 80400 ? "has_any_column_privilege(r.oid, 'INSERT')"
                                                   : "has_table_privilege(r.oid, 'INSERT')";
  return "SELECT current_setting('transaction_read_only') = 'on' OR NOT " + may_insert +
         ", (SELECT i.indkey::text FROM pg_catalog.pg_index i"
         " WHERE i.indrelid = r.oid AND i.indisprimary),"
         " a.attnum, a.attname, a.atttypid = 'pg_catalog.bytea'::pg_catalog.regtype,"
         " pg_catalog.format_type(a.atttypid, a.atttypmod), " +
         required + ", " + generated +
         " FROM (SELECT $1::pg_catalog.regclass AS oid) r"
         " LEFT JOIN pg_catalog.pg_attribute a"
         " ON a.attrelid = r.oid AND a.attnum > 0 AND NOT a.attisdropped"
         " ORDER BY a.attnum";
}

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

enum CatalogColumn { kReadOnly, kKey, kNumber, kField, kIsBytes, kType, kRequired, kGenerated };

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

// The name that format_type gives a whole-number type, or null for any other.
const char* WholeNumberName(Oid type) {
  switch (type) {
    case 20:
      return "bigint";
    case 21:
      return "smallint";
    case 23:
      return "integer";
    default:
      return nullptr;
  }
}

void RefuseHiddenTable(PGconn* connection, const std::string& name) {
  ResultHandle hidden = Execute(connection, kHiddenSchema, {{name}});
  if (PQntuples(hidden.get()) > 0) {
    throw EDBEngineError("permission denied for schema " + Text(hidden.get(), 0, 0));
  }
}

// A usual shape by the row description alone: a bytea column first, then only
// whole numbers, whose type names are known without asking.
bool UsualShape(const PGresult* description) {
  int columns = PQnfields(description);
  if (columns == 0 || PQftype(description, 0) != kByteaOid) return false;
  for (int i = 1; i < columns; ++i) {
    if (WholeNumberName(PQftype(description, i)) == nullptr) return false;
  }
  return true;
}

// True when the first column is the one bytea column: the read ahead then
// reads what FirstRecordQuery reads, in storage order.
bool ReadAheadFits(const TableShape& shape) {
  return shape.present && !shape.is_bytes.empty() &&
         std::count(shape.is_bytes.begin(), shape.is_bytes.end(), true) == 1 && shape.is_bytes[0];
}

TableShape PresentShape(const std::string& quoted, const PGresult* settings) {
  TableShape shape;
  shape.present = true;
  shape.quoted_name = quoted;
  shape.in_recovery = Flag(settings, 0, 0);
  return shape;
}

// The shape of a usual table from its row description: the names and types of
// its fields, without what only a write needs.
TableShape DescribedShape(const std::string& quoted, const PGresult* description,
                          const PGresult* settings) {
  TableShape shape = PresentShape(quoted, settings);
  shape.roles_known = false;
  for (int i = 0; i < PQnfields(description); ++i) {
    FieldDef field;
    field.name = PQfname(description, i);
    bool is_bytes = PQftype(description, i) == kByteaOid;
    if (!is_bytes) {
      field.unsuitable =
          std::string("its type is ") + WholeNumberName(PQftype(description, i)) + ", not bytea";
    }
    shape.fields.push_back(field);
    shape.is_bytes.push_back(is_bytes);
  }
  return shape;
}

// The whole shape from the catalogs.
TableShape CatalogShape(PGconn* connection, const std::string& quoted, const PGresult* settings,
                        int server_version) {
  ResultHandle result = Execute(connection, CatalogQuery(server_version), {{quoted}});
  const PGresult* rows = result.get();
  TableShape shape = PresentShape(quoted, settings);
  if (PQntuples(rows) == 0) throw EDBEngineError("The table " + quoted + " has no description");
  shape.read_only = Flag(rows, 0, kReadOnly);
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

// The first round trip: the row description of a SELECT of the table (its
// parse fails with 42P01 when the name finds no table) and the settings, each
// in a transaction of its own, so that the settings hold for what follows;
// then any further statements.
struct FirstTrip {
  std::string name;
  std::string quoted;
  int server_version;
  std::vector<ResultHandle> results;  // the description, the settings, the others
  bool present = false;
};

FirstTrip RunFirstTrip(PGconn* connection, const std::string& table_name, int server_version,
                       const std::vector<Statement>& others) {
  FirstTrip trip;
  trip.name = ServerTableName(table_name);
  trip.quoted = QuoteIdentifier(connection, trip.name);
  trip.server_version = server_version != 0 ? server_version : PQserverVersion(connection);
  std::vector<Statement> statements = {{"SELECT * FROM " + trip.quoted, {}, Format::kText, true},
                                       {SettingsQuery(trip.server_version), {}}};
  statements.insert(statements.end(), others.begin(), others.end());
  trip.results = RunTogether(connection, statements);
  const PGresult* description = trip.results[0].get();
  if (!Succeeded(description)) {
    if (SqlState(description) != "42P01") {
      throw EDBEngineError(ErrorText(description, connection));
    }
    RefuseHiddenTable(connection, trip.name);
    return trip;
  }
  if (!Succeeded(trip.results[1].get())) {
    throw EDBEngineError(ErrorText(trip.results[1].get(), connection));
  }
  trip.present = true;
  return trip;
}

}  // namespace

std::string ServerTableName(const std::string& table_name) {
  std::string::size_type dot = table_name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? table_name : table_name.substr(0, dot);
}

TableShape DescribeTable(PGconn* connection, const std::string& table_name, int server_version) {
  FirstTrip trip = RunFirstTrip(connection, table_name, server_version, {});
  if (!trip.present) return TableShape{};
  return CatalogShape(connection, trip.quoted, trip.results[1].get(), trip.server_version);
}

DescribedTable DescribeTableReadingAhead(PGconn* connection, const std::string& table_name) {
  std::string quoted = QuoteIdentifier(connection, ServerTableName(table_name));
  // The first column is read by its place, so that the read does not depend
  // on how its name is spelt ("Data", or data when the table was made
  // without quotes). Two records tell whether the order matters.
  Statement read_ahead{
      "SELECT octet_length(g), substring(g from 1 for 16) FROM " + quoted + " AS t (g) LIMIT 2",
      {},
      Format::kBinary};
  FirstTrip trip = RunFirstTrip(connection, table_name, 0, {read_ahead});
  if (!trip.present) return {};
  const PGresult* description = trip.results[0].get();
  const PGresult* settings = trip.results[1].get();
  ResultHandle& record = trip.results[2];
  int records = Succeeded(record.get()) ? PQntuples(record.get()) : -1;
  // The one record of a usual table: nothing will be written, and no order
  // can differ.
  if (records == 1 && UsualShape(description)) {
    return {DescribedShape(trip.quoted, description, settings), std::move(record)};
  }
  DescribedTable described{CatalogShape(connection, trip.quoted, settings, trip.server_version),
                           nullptr};
  if (records >= 0 && ReadAheadFits(described.shape) &&
      (records < 2 || described.shape.order_by.empty())) {
    described.first_record = std::move(record);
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
