// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_dialect.h"

#include <cstring>
#include <utility>
#include <vector>

#include "store/odbc/odbc_cluster.h"
#include "store/server/postgresql_sql.h"

namespace orvantis::odbc {

namespace {

// What the engine asks of each DBMS beyond ODBC, one row per DBMS (its name
// a prefix of SQL_DBMS_NAME); a DBMS without a row gets ODBC alone.
struct DbmsRow {
  const char* dbms = "";
  // The default schema, where the database's SQL can tell it, and in a second
  // column whether the server takes writes at all where it can tell that in
  // the same query. Elsewhere the user's name is the default schema, as ODBC
  // drivers commonly take it.
  std::string schema_query = {};
  std::string write_lock = {};         // Dialect::write_lock
  std::string write_settings = {};     // Dialect::write_settings
  std::string confirm_mark = {};       // Dialect::confirm_mark
  std::string session_lock_wait = {};  // Dialect::session_lock_wait
  // The statement that sets the serializable level for one transaction:
  // PostgreSQL's is the transaction's first statement, MariaDB's comes
  // before the transaction's first statement (the next transaction only).
  std::string transaction_isolation = {};
  // Dialect::table_schema: PostgreSQL along the search path (to_regclass
  // resolves as a statement would); SQL Server in the user's default schema,
  // then in dbo.
  std::string table_schema = {};
  bool cancellable_commit = false;  // Dialect::cancellable_commit
  std::string head = {};            // Dialect::head
  std::string first_only = {};      // Dialect::first_only
  // Dialect::insert_privilege
  std::string insert_privilege = {};
};

constexpr const char* kSerializable = "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE";

std::vector<DbmsRow> DbmsRows() {
  return {
      {.dbms = "PostgreSQL",
       .schema_query = "SELECT current_schema(), CASE WHEN pg_is_in_recovery() "
                       "OR current_setting('transaction_read_only') = 'on' THEN 'Y' ELSE 'N' END",
       .write_settings = WriteSettings("?"),
       .confirm_mark = ConfirmMark(),
       .transaction_isolation = kSerializable,
       .table_schema = "SELECT n.nspname FROM pg_catalog.pg_class c "
                       "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE c.oid = pg_catalog.to_regclass(?)",
       .cancellable_commit = true,
       .head = "substring(%s from 1 for 17)",
       .first_only = " LIMIT 1",
       .insert_privilege = "SELECT CASE WHEN pg_catalog.has_table_privilege(?, 'INSERT') "
                           "THEN 'Y' ELSE 'N' END"},
      {.dbms = "Microsoft SQL Server",
       .schema_query = "SELECT SCHEMA_NAME()",
       .table_schema = "SELECT TOP 1 s.name FROM sys.schemas s "
                       "WHERE OBJECT_ID(QUOTENAME(s.name) + '.' + ?) IS NOT NULL "
                       "AND s.name IN (SCHEMA_NAME(), 'dbo') "
                       "ORDER BY CASE WHEN s.name = SCHEMA_NAME() THEN 0 ELSE 1 END"},
      {.dbms = "DB2", .schema_query = "VALUES CURRENT SCHEMA"},
      {.dbms = "Oracle",
       .schema_query = "SELECT SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') FROM DUAL"},
      {.dbms = "SQLite", .write_lock = "DELETE FROM %s WHERE 1 = 0"},
      {.dbms = "MariaDB",
       .session_lock_wait = "innodb_lock_wait_timeout",
       .transaction_isolation = kSerializable,
       .head = "SUBSTRING(%s, 1, 17)"},
      {.dbms = "MySQL",
       .session_lock_wait = "innodb_lock_wait_timeout",
       .transaction_isolation = kSerializable,
       .head = "SUBSTRING(%s, 1, 17)"},
  };
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The DBMS's row; an empty one for a DBMS without a row.
DbmsRow RowFor(const std::string& dbms) {
  for (DbmsRow& row : DbmsRows()) {
    if (StartsWith(dbms, row.dbms)) return std::move(row);
  }
  return DbmsRow{.dbms = ""};
}

// The default schema, and whether the server said that it takes no writes.
std::pair<std::string, bool> DefaultSchema(Link& link, const DbmsRow& row) {
  if (row.schema_query.empty()) return {link.InfoText(SQL_USER_NAME), false};
  Statement statement(link);
  statement.Execute(row.schema_query);
  if (!statement.Fetch()) return {"", false};
  std::string schema = statement.Text(1).value_or("");
  SQLSMALLINT columns = 0;
  statement.Check(SQLNumResultCols(statement.get(), &columns));
  bool read_only = columns > 1 && statement.Text(2).value_or("N") == "Y";
  return {schema, read_only};
}

std::string OctetLength(const Link& link) {
  if (link.InfoMask(SQL_SQL92_NUMERIC_VALUE_FUNCTIONS) & SQL_SNVF_OCTET_LENGTH) {
    return "OCTET_LENGTH(%s)";
  }
  if (link.InfoMask(SQL_STRING_FUNCTIONS) & SQL_FN_STR_OCTET_LENGTH) {
    return "{fn OCTET_LENGTH(%s)}";
  }
  return "";
}

// Of the levels in `offered`, the one that guards most: a driver without
// serializable transactions gets its strongest level rather than its default,
// which may be weaker.
SQLUINTEGER StrongestIsolation(SQLUINTEGER offered) {
  for (SQLUINTEGER level : {SQL_TXN_SERIALIZABLE, SQL_TXN_REPEATABLE_READ, SQL_TXN_READ_COMMITTED,
                            SQL_TXN_READ_UNCOMMITTED}) {
    if (offered & level) return level;
  }
  return 0;
}

}  // namespace

Dialect ReadDialect(Link& link) {
  Dialect dialect;
  dialect.dbms = link.InfoText(SQL_DBMS_NAME);
  const DbmsRow row = RowFor(dialect.dbms);
  dialect.quote = link.InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
  if (dialect.quote == " ") dialect.quote.clear();
  dialect.escape = link.InfoText(SQL_SEARCH_PATTERN_ESCAPE);
  if (link.InfoMask(SQL_CATALOG_USAGE) & SQL_CU_DML_STATEMENTS) {
    dialect.catalog = link.CurrentCatalog();
  }
  dialect.uses_schemas = (link.InfoMask(SQL_SCHEMA_USAGE) & SQL_SU_DML_STATEMENTS) != 0;
  dialect.read_only = link.InfoText(SQL_DATA_SOURCE_READ_ONLY) == "Y";
  if (dialect.uses_schemas) {
    auto [schema, server_read_only] = DefaultSchema(link, row);
    dialect.schema = std::move(schema);
    dialect.read_only = dialect.read_only || server_read_only;
    dialect.table_schema = row.table_schema;
  }
  dialect.insert_privilege = row.insert_privilege;
  dialect.has_transactions = link.InfoShort(SQL_TXN_CAPABLE) != SQL_TC_NONE;
  dialect.isolation = StrongestIsolation(link.InfoMask(SQL_TXN_ISOLATION_OPTION));
  dialect.octet_length = OctetLength(link);
  dialect.write_lock = row.write_lock;
  dialect.write_settings = row.write_settings;
  dialect.confirm_mark = row.confirm_mark;
  dialect.session_lock_wait = row.session_lock_wait;
  dialect.cancellable_commit = row.cancellable_commit;
  dialect.head = row.head;
  dialect.first_only = row.first_only;
  dialect.query_timeout = dialect.write_settings.empty() && dialect.session_lock_wait.empty();
  if (dialect.isolation == SQL_TXN_SERIALIZABLE) {
    dialect.transaction_isolation = row.transaction_isolation;
  }
  ReadClusterTraits(link, &dialect);
  return dialect;
}

std::string QuoteName(const Dialect& dialect, const std::string& name) {
  if (dialect.quote.empty()) return name;
  std::string quoted = dialect.quote;
  for (char c : name) {
    quoted += c;
    if (dialect.quote.size() == 1 && c == dialect.quote[0]) quoted += c;
  }
  return quoted + dialect.quote;
}

std::string ExactPattern(const Dialect& dialect, const std::string& name) {
  if (dialect.escape.empty()) return name;
  std::string pattern;
  for (char c : name) {
    if (c == '_' || c == '%' || dialect.escape.find(c) != std::string::npos)
      pattern += dialect.escape;
    pattern += c;
  }
  return pattern;
}

}  // namespace orvantis::odbc
