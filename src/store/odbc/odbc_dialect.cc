// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_dialect.h"

#include <cstring>

#include "store/odbc/odbc_cluster.h"

namespace orvantis::odbc {

namespace {

// The default schema, where the database's SQL can tell it. Elsewhere the
// user's name is the default schema, as ODBC drivers commonly take it.
struct SchemaQuery {
  const char* dbms;  // a prefix of SQL_DBMS_NAME
  const char* sql;
};
constexpr SchemaQuery kSchemaQueries[] = {
    {"PostgreSQL", "SELECT current_schema()"},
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

// Statements that make the next commit durable where the database lets a
// session relax it.
struct DurableCommit {
  const char* dbms;
  const char* sql;
};
constexpr DurableCommit kDurableCommits[] = {
    {"PostgreSQL",
     "SELECT CASE WHEN current_setting('synchronous_commit', true) IS NOT NULL "
     "THEN set_config('synchronous_commit', 'on', true) END"},
};

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string DefaultSchema(Link& link, const std::string& dbms) {
  for (const SchemaQuery& query : kSchemaQueries) {
    if (!StartsWith(dbms, query.dbms)) continue;
    Statement statement(link);
    statement.Execute(query.sql);
    if (!statement.Fetch()) return "";
    return statement.Text(1).value_or("");
  }
  return link.InfoText(SQL_USER_NAME);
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
  if (dialect.uses_schemas) dialect.schema = DefaultSchema(link, dialect.dbms);
  dialect.read_only = link.InfoText(SQL_DATA_SOURCE_READ_ONLY) == "Y";
  dialect.has_transactions = link.InfoShort(SQL_TXN_CAPABLE) != SQL_TC_NONE;
  dialect.isolation = StrongestIsolation(link.InfoMask(SQL_TXN_ISOLATION_OPTION));
  dialect.octet_length = OctetLength(link);
  for (const WriteLock& lock : kWriteLocks) {
    if (StartsWith(dialect.dbms, lock.dbms)) dialect.write_lock = lock.sql;
  }
  for (const DurableCommit& commit : kDurableCommits) {
    if (StartsWith(dialect.dbms, commit.dbms)) dialect.durable_commit = commit.sql;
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
