// SPDX-License-Identifier: MIT
// What the engine asks of a connected driver and its database beyond the
// plain ODBC calls: how names are quoted and found, how the length of a value
// is asked for, which isolation guards the first write. Most of it comes from
// SQLGetInfo; the little that ODBC cannot tell (the default schema, a durable
// commit) is asked only of the databases whose SQL has it.
#pragma once

#include <string>

#include "store/odbc/odbc_handles.h"

namespace orvantis::odbc {

struct Dialect {
  std::string dbms;     // SQL_DBMS_NAME
  std::string quote;    // SQL_IDENTIFIER_QUOTE_CHAR; "" when names cannot be quoted
  std::string escape;   // SQL_SEARCH_PATTERN_ESCAPE; "" when there is none
  std::string catalog;  // the default catalog, "" where the driver has none
  std::string schema;   // the default schema, "" where the driver has none
  bool uses_schemas = false;
  // The driver opened the data source for reading only, or the server takes
  // no writes (a hot standby).
  bool read_only = false;
  bool has_transactions = false;  // SQL_TXN_CAPABLE
  // The strongest isolation level that the driver offers (SQL_TXN_...),
  // serializable where it can; 0 when it names none.
  SQLUINTEGER isolation = 0;
  // A format with one "%s" for a column, giving its length in bytes; "" when
  // the database's SQL has none that ODBC vouches for.
  std::string octet_length;
  // A format with one "%s" for a binary column, giving its first 17 bytes:
  // enough to tell a GUID from a longer value, where a driver would fetch the
  // whole value (psqlODBC, MariaDB Connector/ODBC) however little the program
  // reads of it. "" where the column itself is read.
  std::string head;
  // Put after the read's ORDER BY so that only its first record travels; a
  // driver may fetch every record of a result before it hands over the first
  // (psqlODBC does, and takes SQL_ATTR_MAX_ROWS for its own count only). ""
  // where the database's SQL has no such clause that the engine knows, or
  // where the driver adds it itself from SQL_ATTR_MAX_ROWS (MariaDB
  // Connector/ODBC, which then refuses a second one).
  std::string first_only;
  // A format with one "%s" for the table: a statement that changes nothing
  // but takes the database's write lock, run first in the write, where a
  // transaction that has read cannot wait for that lock (SQLite: its driver
  // would wait holding its read lock, and so block the writer it waits for).
  std::string write_lock;
  // Run at the start of the first write, with one text parameter: the
  // milliseconds that the write may wait for another session's lock. Its
  // commit is then at least as durable as the server's own rule where a setting
  // relaxed it, a lock wait ends with the server's failure (55P03) before
  // the deadline, and a read in storage order starts at the table's start;
  // all for the write's transaction alone (store/server/postgresql_sql.h).
  // "" where the database has no such settings.
  std::string write_settings;
  // The setting that bounds a lock wait where the database bounds it only for a
  // session or a statement (MariaDB: innodb_lock_wait_timeout, in whole
  // seconds); the write sets it and puts the session's own value back after.
  // "" where write_settings bounds it, or nothing does.
  std::string session_lock_wait;
  // Run in a transaction of its own for a record that a read found, before it
  // is shown: a write that the commit makes wait for the synchronous standbys
  // where the server has any (a primary shows a record committed on it alone
  // before its standbys have it, and a failover could lose such a record).
  // "" where the database has none.
  std::string confirm_mark;
  // The commit is a COMMIT statement that is cancelled before the deadline
  // (odbc_commit.h): the server may wait for synchronous standbys without end.
  bool cancellable_commit = false;
  // Statements take SQL_ATTR_QUERY_TIMEOUT from the time left. Not where the
  // driver turns it into a setting of the server session (psqlODBC: a
  // statement_timeout that a pooler hands on to other clients) or ignores it
  // (MariaDB Connector/ODBC): the engine bounds those servers' waits itself.
  bool query_timeout = false;
  // A node of a cluster in which every node takes writes (Galera): only a key
  // guards the first write there (store/odbc/odbc_cluster.h).
  bool multi_primary = false;
  // Put before a read so that it sees what other nodes committed; "" where
  // every read does.
  std::string causal_read;
  // Sets the serializable level for the write's transaction alone, run first
  // in it where the database's SQL has such a statement; "" where the level is
  // set with SQL_ATTR_TXN_ISOLATION. Drivers turn that attribute into a
  // setting of the session, which a pooler hands on to other clients while
  // the program's own transaction runs on another server session.
  std::string transaction_isolation;
  // A query with one text parameter, a quoted table name, giving the schema
  // where the server finds that name unqualified (none: no such table); ""
  // where the default schema is where the table is looked for.
  std::string table_schema;
  // A query with one text parameter, the table's name as statements give it,
  // answering 'Y' where this login may insert into it, through a role too;
  // "" where the driver's catalog is asked instead (odbc_privileges.h).
  std::string insert_privilege;
};

Dialect ReadDialect(Link& link);

// `name` as a quoted identifier of the dialect.
std::string QuoteName(const Dialect& dialect, const std::string& name);

// `name` as a search pattern that matches only itself.
std::string ExactPattern(const Dialect& dialect, const std::string& name);

}  // namespace orvantis::odbc
