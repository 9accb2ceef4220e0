// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_table.h"

#include <algorithm>
#include <map>
#include <optional>

#include "store/server/server_text.h"

#include "store/retry.h"

namespace orvantis::odbc {

namespace {

// ODBC declares its input texts without const, hence the cast. The pointer is good only while
// `text` lives unchanged, so the argument must not be a temporary that ends before the call.
SQLCHAR* Argument(const std::string& text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// NULL for "": the driver's own default, or no catalog where it has none.
SQLCHAR* OptionalArgument(const std::string& text) {
  return text.empty() ? nullptr : Argument(text);
}

// A table as the catalog spells it, with "" for a NULL schema. The later catalog calls use this
// spelling, not the one that was asked for.
struct Found {
  std::string schema;
  std::string name;
};

// The schema where the server finds `name` unqualified, where the dialect can
// ask; else the default schema. Nullopt when the server finds no such table.
std::optional<std::string> SchemaOf(Link& link, const Dialect& dialect, const std::string& name) {
  // An empty schema means that none applies, unlike nullopt, which ends the search.
  if (!dialect.uses_schemas) return "";
  if (dialect.table_schema.empty()) return dialect.schema;
  Statement statement(link);
  statement.ExecuteWithText(dialect.table_schema, QuoteName(dialect, name));
  if (!statement.Fetch()) return std::nullopt;
  // A NULL schema also comes back as nullopt, which FindTables() treats as no table.
  return statement.Text(1);
}

// The name as statements give it: schema-qualified where schemas are used.
std::string QualifiedName(const Dialect& dialect, const std::string& schema,
                          const std::string& name) {
  std::string quoted = QuoteName(dialect, name);
  if (dialect.uses_schemas && !schema.empty()) quoted = QuoteName(dialect, schema) + "." + quoted;
  return quoted;
}

// A locked database is a wait: the lock may go within the deadline.
PassingFailure Locked(const std::vector<Diagnostic>& diagnostics) {
  return PassingFailure("Another program holds the database locked: " +
                        DiagnosticText(diagnostics));
}

// An empty listing counts only where the driver really looked. The SQLite
// driver lists no table at all of a database that another program holds
// locked, with SQL_SUCCESS and no diagnostic; a statement that names the
// table tells the lock ("database is locked") from an absent table ("no such
// table"). A statement, not a second catalog call, since the catalog calls
// are what hides the lock; one that reads no row and changes nothing, run
// only where the table seemed absent. Any other refusal of it (an absent
// table as each driver words it, a table that the user may not read) leaves
// the listing's answer standing, as does a warning of the listing that is not
// a lock.
void ConfirmAbsent(Link& link, const std::string& quoted_name,
                   const std::vector<Diagnostic>& warnings) {
  if (IsDatabaseBusy(warnings)) throw Locked(warnings);
  try {
    Statement(link).Execute("SELECT * FROM " + quoted_name + " WHERE 1 = 0");
  } catch (const Failure& failure) {
    if (IsDatabaseBusy(failure.Diagnostics())) throw Locked(failure.Diagnostics());
    if (IsSessionLost(failure.Diagnostics())) throw;
    return;
  }
  // The lock went between the two looks, or the catalog misses a table that
  // statements find: a listing again tells which.
  throw PassingFailure("The ODBC driver's catalog does not list the table " + quoted_name +
                       ", which its statements find");
}

std::vector<Found> FindTables(Link& link, const Dialect& dialect, const std::string& name) {
  std::optional<std::string> found_in = SchemaOf(link, dialect, name);
  if (!found_in) return {};
  Statement statement(link);
  std::string schema = dialect.uses_schemas ? ExactPattern(dialect, *found_in) : "";
  std::string pattern = ExactPattern(dialect, name);
  SQLRETURN listed = statement.Call(
      [handle = statement.get(), catalog = dialect.catalog, schema, pattern] {
        return SQLTables(handle, OptionalArgument(catalog), SQL_NTS, OptionalArgument(schema),
                         SQL_NTS, Argument(pattern), SQL_NTS, nullptr, 0);
      },
      "the listing of its tables");
  statement.Check(listed);
  std::vector<Diagnostic> warnings;
  if (listed == SQL_SUCCESS_WITH_INFO) warnings = ReadDiagnostics(SQL_HANDLE_STMT, statement.get());
  std::vector<Found> found;
  while (statement.Fetch()) {
    statement.Text(1);
    std::string table_schema = statement.Text(2).value_or("");
    found.push_back({table_schema, statement.Text(3).value_or("")});
  }
  if (found.empty()) ConfirmAbsent(link, QualifiedName(dialect, *found_in, name), warnings);
  return found;
}

// Columns of SQLColumns, read in order.
enum ColumnsColumn {
  kColumnName = 4,
  kDataType = 5,
  kTypeName = 6,
  kNullable = 11,
  kColumnDefault = 13,
};

void ReadColumns(Link& link, const Dialect& dialect, const Found& table, TableShape* shape) {
  Statement statement(link);
  std::string schema = ExactPattern(dialect, table.schema);
  std::string pattern = ExactPattern(dialect, table.name);
  statement.Check(statement.Call(
      [handle = statement.get(), catalog = dialect.catalog, schema, pattern,
       any_schema = table.schema.empty()] {
        return SQLColumns(handle, OptionalArgument(catalog), SQL_NTS,
                          any_schema ? nullptr : Argument(schema), SQL_NTS, Argument(pattern),
                          SQL_NTS, nullptr, 0);
      },
      "the listing of the table's columns"));
  while (statement.Fetch()) {
    FieldDef field;
    field.name = statement.Text(kColumnName).value_or("");
    SQLSMALLINT type = static_cast<SQLSMALLINT>(statement.Integer(kDataType).value_or(0));
    std::string type_name = statement.Text(kTypeName).value_or("");
    bool not_null = statement.Integer(kNullable).value_or(SQL_NULLABLE) == SQL_NO_NULLS;
    // A default of NULL (the word, as ODBC spells it) gives a required field
    // no value.
    std::optional<std::string> default_value = statement.Text(kColumnDefault);
    bool has_default = default_value && *default_value != "NULL";
    field.required = not_null && !has_default;
    if (!IsBinaryType(type)) {
      field.unsuitable = type_name.empty() ? "it has no declared type"
                                           : "its type is " + type_name + ", not a binary type";
    }
    shape->fields.push_back(field);
    shape->types.push_back(type);
  }
}

// Columns that the database fills in itself (an identity or auto-increment
// column) need no value; columns that it computes cannot take one. ODBC tells
// both only of a result's columns: a result without rows.
void ReadColumnRoles(Link& link, TableShape* shape) {
  Statement statement(link);
  statement.Execute("SELECT * FROM " + shape->quoted_name + " WHERE 1 = 0");
  SQLSMALLINT count = 0;
  statement.Check(SQLNumResultCols(statement.get(), &count));
  for (SQLUSMALLINT column = 1; column <= static_cast<SQLUSMALLINT>(count); ++column) {
    // Result columns are numbered from 1 and fields from 0. The result may have more columns than
    // SQLColumns listed, and those have no field to mark.
    if (column > shape->fields.size()) break;
    FieldDef& field = shape->fields[column - 1];
    // The results of both SQLColAttribute calls are ignored: a driver that cannot answer leaves
    // these starting values, which change nothing in the field.
    SQLLEN automatic = SQL_FALSE;
    SQLLEN updatable = SQL_ATTR_READWRITE_UNKNOWN;
    SQLColAttribute(statement.get(), column, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr,
                    &automatic);
    SQLColAttribute(statement.get(), column, SQL_DESC_UPDATABLE, nullptr, 0, nullptr, &updatable);
    if (automatic == SQL_TRUE) field.required = false;
    if (updatable == SQL_ATTR_READONLY) field.read_only = true;
  }
}

// The primary key's columns in key order. Some drivers (SQLite's, MariaDB's)
// number a key's columns by their place in the table rather than in the key;
// the unique index that enforces the key tells the order where there is one.
std::vector<std::string> PrimaryKeyColumns(Link& link, const Dialect& dialect, const Found& table) {
  Statement statement(link);
  SQLRETURN result = statement.Call(
      [handle = statement.get(), catalog = dialect.catalog, table] {
        return SQLPrimaryKeys(handle, OptionalArgument(catalog), SQL_NTS,
                              OptionalArgument(table.schema), SQL_NTS, Argument(table.name),
                              SQL_NTS);
      },
      "the listing of the table's key");
  if (!SQL_SUCCEEDED(result)) return {};  // a driver without keys: storage order
  std::map<std::int64_t, std::string> columns;
  while (statement.Fetch()) {
    statement.Text(1);
    statement.Text(2);
    statement.Text(3);
    std::string column = statement.Text(4).value_or("");
    columns[statement.Integer(5).value_or(0)] = column;
  }
  std::vector<std::string> key;
  for (const auto& [sequence, column] : columns) key.push_back(column);
  return key;
}

// The columns of each unique index of the table, in index order.
std::map<std::string, std::vector<std::string>> UniqueIndexes(Link& link, const Dialect& dialect,
                                                              const Found& table) {
  std::map<std::string, std::map<std::int64_t, std::string>> ordered;
  Statement statement(link);
  SQLRETURN result = statement.Call(
      [handle = statement.get(), catalog = dialect.catalog, table] {
        return SQLStatistics(handle, OptionalArgument(catalog), SQL_NTS,
                             OptionalArgument(table.schema), SQL_NTS, Argument(table.name), SQL_NTS,
                             SQL_INDEX_UNIQUE, SQL_QUICK);
      },
      "the listing of the table's indexes");
  if (!SQL_SUCCEEDED(result)) return {};
  while (statement.Fetch()) {
    for (SQLUSMALLINT column = 1; column <= 5; ++column) statement.Text(column);
    std::string index = statement.Text(6).value_or("");
    std::int64_t type = statement.Integer(7).value_or(SQL_TABLE_STAT);
    std::int64_t position = statement.Integer(8).value_or(0);
    std::optional<std::string> column = statement.Text(9);
    if (type == SQL_TABLE_STAT || !column) continue;
    ordered[index][position] = *column;
  }
  std::map<std::string, std::vector<std::string>> indexes;
  for (const auto& [index, columns] : ordered) {
    for (const auto& [position, column] : columns) indexes[index].push_back(column);
  }
  return indexes;
}

// Gives an ORDER BY clause with a leading space, ready to append to a SELECT, or "" when no key is
// known.
std::string PrimaryKeyOrder(Link& link, const Dialect& dialect, const Found& table) {
  std::vector<std::string> key = PrimaryKeyColumns(link, dialect, table);
  // A key of one column has only one order, so the indexes are not asked for.
  if (key.size() > 1) {
    std::vector<std::string> sorted_key(key);
    std::sort(sorted_key.begin(), sorted_key.end());
    for (const auto& [index, columns] : UniqueIndexes(link, dialect, table)) {
      std::vector<std::string> sorted_columns(columns);
      std::sort(sorted_columns.begin(), sorted_columns.end());
      // Sorted copies compare the columns regardless of order. If the driver gives the key as a, b
      // and a unique index holds b, a, both sort to a, b, and the clause orders by b, then a.
      // Without a match the driver's order stays.
      if (sorted_columns != sorted_key) continue;
      key = columns;
      break;
    }
  }
  std::string order_by;
  for (const std::string& column : key) {
    order_by += (order_by.empty() ? " ORDER BY " : ", ") + QuoteName(dialect, column);
  }
  return order_by;
}

TableShape Describe(Link& link, const Dialect& dialect, const std::string& table_name) {
  TableShape shape;
  std::string name = ServerTableName(table_name);
  std::vector<Found> found = FindTables(link, dialect, name);
  if (found.empty()) return shape;
  if (found.size() > 1) {
    throw EDBEngineError("Several tables match " + name + " in the data source's default " +
                         (dialect.uses_schemas ? "schema" : "catalog"));
  }
  shape.present = true;
  const Found& table = found.front();
  shape.schema = table.schema;
  shape.name = table.name;
  shape.quoted_name = QualifiedName(dialect, table.schema, table.name);
  ReadColumns(link, dialect, table, &shape);
  ReadColumnRoles(link, &shape);
  shape.order_by = PrimaryKeyOrder(link, dialect, table);
  return shape;
}

}  // namespace

bool IsBinaryType(SQLSMALLINT type) {
  return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// A lock met on the way (SQLColumns after a listing that came before the
// lock) is a wait too.
TableShape DescribeTable(Link& link, const Dialect& dialect, const std::string& table_name) {
  try {
    return Describe(link, dialect, table_name);
  } catch (const Failure& failure) {
    if (!IsDatabaseBusy(failure.Diagnostics())) throw;
    throw Locked(failure.Diagnostics());
  }
}

}  // namespace orvantis::odbc
