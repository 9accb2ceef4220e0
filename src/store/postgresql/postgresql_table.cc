// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_table.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "runtime/exception.h"
#include "store/postgresql/postgresql_pipeline.h"
#include "store/server/postgresql_sql.h"
#include "store/server/postgresql_states.h"
#include "store/server/server_text.h"

namespace orvantis::postgresql {

namespace {

// On a session that has just started, a query of the catalogs costs the server
// more than the table itself: it loads and plans over pg_attribute or pg_index,
// which nothing else in the run needs, and that came to about three times the
// whole of a plain SELECT of the table. The row description of a SELECT gives
// the columns' names and types: the read ahead of the first records is such a
// SELECT, and a table that is only described (Parse and Describe) costs no
// planning. The catalogs are asked only where a write, several records or an
// unusual table need what the row description cannot tell.

// Asked with the catalogs: whether the server is a standby (whose
// transactions are all read-only, and whose first write goes to the primary
// instead), where the server's version can tell.
std::string InRecovery(int server_version) {
  return server_version >= 90000 ? "pg_catalog.pg_is_in_recovery()" : "false";
}

// And whether the server waits for synchronous standbys (a standby may carry
// the setting too, unused).
std::string SettingsQuery(int server_version) {
  std::string synchronous = server_version >= 90600 ? NamesSynchronousStandbys() : "false";
  return "SELECT " + InRecovery(server_version) + ", " + synchronous;
}

// The present table's columns from the catalogs, with what the row description
// cannot give: whether this session can add to the table, its primary key, and
// which columns a new record must fill or cannot set. A standby's read-only
// transactions do not make the table read-only: its write goes to the primary.
// So the session's default is asked, not the transaction's: a transaction that
// began while a standby was being promoted is read-only although the server,
// by the time the query asks, is a primary. Identity columns (from version 10)
// and generated columns (from 12) are asked only of servers that have them,
// and older servers have no such columns to miss.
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
  return "SELECT (current_setting('default_transaction_read_only') = 'on' AND NOT " +
         InRecovery(server_version) + ") OR NOT " + may_insert +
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

void RefuseHiddenTable(PGconn* connection, const Deadline& deadline, const std::string& name) {
  ResultHandle hidden = Execute(connection, deadline, kHiddenSchema, {{name}});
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

// The shape of a usual table from its row description: the names and types of
// its fields, without what only a write or several records need (whether the
// server is a standby, and whether this session may add to the table).
TableShape DescribedShape(const std::string& quoted, const PGresult* description) {
  TableShape shape;
  shape.present = true;
  shape.quoted_name = quoted;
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

// The whole shape of the present table from the catalogs, with the settings
// asked in the same round trip.
TableShape CatalogShape(PGconn* connection, const Deadline& deadline, const std::string& quoted,
                        int server_version) {
  std::vector<ResultHandle> results = RunTogether(
      connection, deadline,
      {{SettingsQuery(server_version), {}}, {CatalogQuery(server_version), {{quoted}}}});
  for (const ResultHandle& result : results) {
    if (!Succeeded(result.get())) FailWith(result.get(), connection);
  }
  const PGresult* rows = results[1].get();
  if (PQntuples(rows) == 0) throw EDBEngineError("The server did not describe table " + quoted);
  TableShape shape;
  shape.present = true;
  shape.quoted_name = quoted;
  shape.in_recovery = Flag(results[0].get(), 0, 0);
  shape.synchronous_standbys = !shape.in_recovery && Flag(results[0].get(), 0, 1);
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

// The row description of a SELECT of the table: its parse fails with 42P01
// when the name finds no table.
PipelinedQuery DescriptionOf(const std::string& quoted) {
  return {"SELECT * FROM " + quoted, {}, Format::kText, true};
}

// True when the description says that the table is present; fails on every
// other error, and when the name finds a table in a schema that the user may
// not use.
bool Present(PGconn* connection, const Deadline& deadline, const std::string& name,
             const PGresult* description) {
  if (Succeeded(description)) return true;
  if (PostgresqlMeaning(SqlState(description)) != FailureMeaning::kUndefinedTable) {
    FailWith(description, connection);
  }
  RefuseHiddenTable(connection, deadline, name);
  return false;
}

// The first field of the first two records, as a value where it takes no
// more room as stored than 16 bytes and their header could (with room to
// spare), and whether it takes more.
std::string FirstFieldsQuery(const std::string& quoted) {
  const std::string size = "pg_catalog.pg_column_size(f)";
  return "SELECT CASE WHEN " + size + " <= 64 THEN f END, " + size + " > 64 FROM (SELECT * FROM " +
         quoted + " LIMIT 2) AS t(f)";
}

// The table described (parsed only, which costs no planning), and the first
// field of its first two records in storage order: of the other fields no
// value is fetched, whatever they hold. Two records tell that an order may
// matter. The first field is read by its place (the alias names the first
// column only), so that the read does not depend on how its name is spelt
// ("Data", or data when the table was made without quotes). A value that takes
// more room than a GUID could is not fetched, only said to be too long: its
// size as stored is known without reading it (a large value stays in the
// table's TOAST storage), and the field's type may be any.
// Last, whether the server waits for synchronous standbys: SHOW plans nothing
// and looks up no function; a server that lacks the setting fails it, and has
// none.
std::vector<PipelinedQuery> ReadAheadOf(const std::string& quoted) {
  return {DescriptionOf(quoted),
          {FirstFieldsQuery(quoted), {}, Format::kBinary},
          {"SHOW synchronous_standby_names", {}, Format::kText}};
}

// From the read ahead: a standby reports itself when the session starts (from
// version 14); an older standby is taken for a primary here, and the
// confirmation of a record asks again.
bool WaitsForStandbys(PGconn* connection, const PGresult* shown) {
  const char* standby = PQparameterStatus(connection, "in_hot_standby");
  if (standby != nullptr && std::strcmp(standby, "on") == 0) return false;
  return Succeeded(shown) && PQntuples(shown) == 1 && *PQgetvalue(shown, 0, 0) != '\0';
}

constexpr int kHead = 0;     // the first field of a record read ahead
constexpr int kTooLong = 1;  // whether it was left unread for its size

// The read ahead's first record, or nullopt when it cannot stand for the first
// record: its field holds more than 16 bytes (their number is read again).
std::optional<ReadAhead> FirstOf(const PGresult* records) {
  ReadAhead read;
  read.has_record = PQntuples(records) > 0;
  if (read.has_record && !PQgetisnull(records, 0, kTooLong) &&
      *PQgetvalue(records, 0, kTooLong) != 0) {
    return std::nullopt;
  }
  if (!read.has_record || PQgetisnull(records, 0, kHead)) return read;
  std::size_t length = static_cast<std::size_t>(PQgetlength(records, 0, kHead));
  if (length > read.first.head.size()) return std::nullopt;
  read.first.blank = false;
  read.first.length = length;
  std::memcpy(read.first.head.data(), PQgetvalue(records, 0, kHead), length);
  return read;
}

}  // namespace

TableShape DescribeTable(PGconn* connection, const Deadline& deadline,
                         const std::string& table_name, int server_version) {
  std::string name = ServerTableName(table_name);
  std::string quoted = QuoteIdentifier(connection, name);
  std::vector<ResultHandle> results = RunTogether(connection, deadline, {DescriptionOf(quoted)});
  if (!Present(connection, deadline, name, results[0].get())) return TableShape{};
  return CatalogShape(connection, deadline, quoted,
                      server_version != 0 ? server_version : PQserverVersion(connection));
}

DescribedTable DescribeTableReadingAhead(PGconn* connection, const Deadline& deadline,
                                         const std::string& table_name) {
  std::string name = ServerTableName(table_name);
  std::string quoted = QuoteIdentifier(connection, name);
  std::vector<ResultHandle> results = RunTogether(connection, deadline, ReadAheadOf(quoted));
  const PGresult* description = results[0].get();
  const PGresult* records = results[1].get();
  if (!Present(connection, deadline, name, description)) return {};
  // A read that fails (no right to read the field, a type without a binary
  // form) is described from the catalogs, and fails again with its own
  // message when the record is read.
  if (!Succeeded(records)) return {DescribeTable(connection, deadline, table_name), std::nullopt};
  int count = PQntuples(records);
  // The one record of a usual table: nothing will be written, so whether the
  // server is a standby does not matter, and no order can differ.
  if (count == 1 && UsualShape(description)) {
    DescribedTable described{DescribedShape(quoted, description), FirstOf(records)};
    described.shape.synchronous_standbys = WaitsForStandbys(connection, results[2].get());
    return described;
  }
  // Several records are read again: in the key's order, or in storage order
  // in a transaction that turns synchronized scans off.
  DescribedTable described{CatalogShape(connection, deadline, quoted, PQserverVersion(connection)),
                           std::nullopt};
  if (count <= 1 && ReadAheadFits(described.shape)) described.first_record = FirstOf(records);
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
