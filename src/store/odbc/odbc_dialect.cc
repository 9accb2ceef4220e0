// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_dialect.h"

#include <cstring>
#include <utility>

#include "store/odbc/odbc_cluster.h"

namespace orvantis::odbc {

namespace {

// The default schema, where the database's SQL can tell it, and in a second
// column whether the server takes writes at all where it can tell that in the
// same query. Elsewhere the user's name is the default schema, as ODBC drivers
// commonly take it.
struct SchemaQuery {
  const char* dbms;  // a prefix of SQL_DBMS_NAME
  const char* sql;
};
constexpr SchemaQuery kSchemaQueries[] = {
    {"PostgreSQL",
     "SELECT current_schema(), CASE WHEN pg_is_in_recovery() "
     "OR current_setting('transaction_read_only') = 'on' THEN 'Y' ELSE 'N' END"},
    {"Microsoft SQL Server", "SELECT SCHEMA_NAME()"},
    {"DB2", "VALUES CURRENT SCHEMA"},
    {"Oracle", "SELECT SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') FROM DUAL"},
};

// Statements that take the write lock before the write reads.
struct WriteLock {
  const char* dbms;
  const char* sql;
};
constexpr WriteLock kWriteLocks[] = {
    {"SQLite", "DELETE FROM %s WHERE 1 = 0"},
};

// The write's settings for its own transaction (Dialect::write_settings). The
// commit waits at least for the synchronous standbys to flush the record
// (`on`) where the server or the role relaxed that; the stricter
// `remote_apply` stays.
struct WriteSettings {
  const char* dbms;
  const char* sql;
};
constexpr WriteSettings kWriteSettings[] = {
    {"PostgreSQL",
     "SELECT CASE WHEN current_setting('synchronous_commit', true) "
     "IN ('off', 'local', 'remote_write') THEN set_config('synchronous_commit', 'on', true) END, "
     "CASE WHEN current_setting('lock_timeout', true) IS NOT NULL "
     "THEN set_config('lock_timeout', ?, true) END"},
};

// Dialect::confirm_mark: a logical message (seen only by logical decoding,
// under the program's own prefix; every role may send one, also read-only)
// whose commit waits for the synchronous standbys up to its own position, past
// the record's commit; made only on a primary that names synchronous standbys,
// with the commit at least as durable as `on`. Elsewhere the transaction
// writes nothing and its commit waits for nothing.
constexpr WriteSettings kConfirmMarks[] = {
    {"PostgreSQL",
     "SELECT CASE WHEN current_setting('synchronous_commit', true) "
     "IN ('off', 'local', 'remote_write') THEN set_config('synchronous_commit', 'on', true) END, "
     "CASE WHEN NOT pg_catalog.pg_is_in_recovery() AND "
     "coalesce(current_setting('synchronous_standby_names', true), '') <> '' "
     "THEN pg_catalog.pg_logical_emit_message(true, 'orvantis-guid', ''::text) END"},
};

// The session's bound of a lock wait (Dialect::session_lock_wait).
struct SessionLockWait {
  const char* dbms;
  const char* variable;
};
constexpr SessionLockWait kSessionLockWaits[] = {
    {"MariaDB", "innodb_lock_wait_timeout"},
    {"MySQL", "innodb_lock_wait_timeout"},
};

// The statement that sets the serializable level for one transaction.
struct TransactionIsolation {
  const char* dbms;
  const char* sql;
};
constexpr TransactionIsolation kTransactionIsolations[] = {
    // The transaction's first statement.
    {"PostgreSQL", "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"},
    // Before the transaction's first statement: the next transaction only.
    {"MariaDB", "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"},
    {"MySQL", "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"},
};

// Where the server finds an unqualified table name: PostgreSQL along the
// search path (to_regclass resolves as a statement would); SQL Server in the
// user's default schema, then in dbo.
struct TableSchema {
  const char* dbms;
  const char* sql;
};
constexpr TableSchema kTableSchemas[] = {
    {"PostgreSQL",
     "SELECT n.nspname FROM pg_catalog.pg_class c "
     "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
     "WHERE c.oid = pg_catalog.to_regclass(?)"},
    {"Microsoft SQL Server",
     "SELECT TOP 1 s.name FROM sys.schemas s "
     "WHERE OBJECT_ID(QUOTENAME(s.name) + '.' + ?) IS NOT NULL "
     "AND s.name IN (SCHEMA_NAME(), 'dbo') "
     "ORDER BY CASE WHEN s.name = SCHEMA_NAME() THEN 0 ELSE 1 END"},
};

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The default schema, and whether the server said that it takes no writes.
std::pair<std::string, bool> DefaultSchema(Link& link, const std::string& dbms) {
  for (const SchemaQuery& query : kSchemaQueries) {
    if (!StartsWith(dbms, query.dbms)) continue;
    Statement statement(link);
    statement.Execute(query.sql);
    if (!statement.Fetch()) return {"", false};
    std::string schema = statement.Text(1).value_or("");
    SQLSMALLINT columns = 0;
    statement.Check(SQLNumResultCols(statement.get(), &columns));
    bool read_only = columns > 1 && statement.Text(2).value_or("N") == "Y";
    return {schema, read_only};
  }
  return {link.InfoText(SQL_USER_NAME), false};
}

template <typename Entry, std::size_t N>
const Entry* EntryFor(const Entry (&entries)[N], const std::string& dbms) {
  for (const Entry& entry : entries) {
    if (StartsWith(dbms, entry.dbms)) return &entry;
  }
  return nullptr;
}

template <typename Entry, std::size_t N>
std::string ForDbms(const Entry (&entries)[N], const std::string& dbms) {
  const Entry* entry = EntryFor(entries, dbms);
  return entry != nullptr ? entry->sql : "";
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
  dialect.quote = link.InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
  if (dialect.quote == " ") dialect.quote.clear();
  dialect.escape = link.InfoText(SQL_SEARCH_PATTERN_ESCAPE);
  if (link.InfoMask(SQL_CATALOG_USAGE) & SQL_CU_DML_STATEMENTS) {
    dialect.catalog = link.CurrentCatalog();
  }
  dialect.uses_schemas = (link.InfoMask(SQL_SCHEMA_USAGE) & SQL_SU_DML_STATEMENTS) != 0;
  dialect.read_only = link.InfoText(SQL_DATA_SOURCE_READ_ONLY) == "Y";
  if (dialect.uses_schemas) {
    auto [schema, server_read_only] = DefaultSchema(link, dialect.dbms);
    dialect.schema = std::move(schema);
    dialect.read_only = dialect.read_only || server_read_only;
    dialect.table_schema = ForDbms(kTableSchemas, dialect.dbms);
  }
  dialect.has_transactions = link.InfoShort(SQL_TXN_CAPABLE) != SQL_TC_NONE;
  dialect.isolation = StrongestIsolation(link.InfoMask(SQL_TXN_ISOLATION_OPTION));
  dialect.octet_length = OctetLength(link);
  dialect.write_lock = ForDbms(kWriteLocks, dialect.dbms);
  dialect.write_settings = ForDbms(kWriteSettings, dialect.dbms);
  dialect.confirm_mark = ForDbms(kConfirmMarks, dialect.dbms);
  if (const SessionLockWait* lock_wait = EntryFor(kSessionLockWaits, dialect.dbms)) {
    dialect.session_lock_wait = lock_wait->variable;
  }
  dialect.cancellable_commit = StartsWith(dialect.dbms, "PostgreSQL");
  dialect.query_timeout = dialect.write_settings.empty() && dialect.session_lock_wait.empty();
  if (dialect.isolation == SQL_TXN_SERIALIZABLE) {
    dialect.transaction_isolation = ForDbms(kTransactionIsolations, dialect.dbms);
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
