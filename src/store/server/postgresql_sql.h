// SPDX-License-Identifier: MIT
// The statements that both engines send to PostgreSQL (through libpq, and
// through psqlODBC). Every setting is made for the transaction alone, so that
// nothing of the run's outlives it in a session that a pooler hands on, and
// only where the server has the setting (servers that speak PostgreSQL's
// protocol lack some).
#pragma once

#include <string>
#include <string_view>

namespace orvantis {

// Run first in the write's transaction, with one text parameter (written
// `parameter`: "$1" for libpq, "?" for ODBC): the milliseconds that the write
// may wait for another session's lock. The commit is at least as durable as
// `on` (it waits for the synchronous standbys to flush the record, where
// there are any) even where the server or the role relaxed it; the stricter
// `remote_apply` stays. A lock wait ends with the server's failure 55P03 at
// the bound. Synchronized scans are off, so that a read in storage order
// starts at the table's first page rather than where another session's scan
// of a large table stands, and every run finds the same first record.
std::string WriteSettings(std::string_view parameter);

// For a read outside the write, in the read's transaction: synchronized scans
// off, as above.
std::string ScanFromStart();

// Run in a transaction of its own (or the write's) for a record that a read
// found, before it is shown: a record that a primary with synchronous
// standbys shows may be committed on it alone (a commit whose wait was
// cancelled, or that a primary cut off from its cluster holds), and a
// failover may lose it. A transaction that writes WAL waits at its commit for
// the standbys to reach its own position, which lies past the record's
// commit: a logical message (seen only by logical decoding, under a prefix of
// the program's own) is such a write that every role may make, also in a
// read-only transaction. It is made only on a primary that names synchronous
// standbys, with the commit at least as durable as `on`; elsewhere the
// transaction writes nothing and its commit waits for nothing. Its second
// column is the mark's WAL position, null where it made none.
std::string ConfirmMark();

// An expression: whether the server names synchronous standbys (a standby
// may carry the setting too, unused).
std::string NamesSynchronousStandbys();

// A commit that waited for synchronous standbys proves nothing by its success
// alone: a primary whose synchronous_standby_names is emptied (by an
// administrator, or by a cluster manager that rewrites the configuration
// while it demotes the node) releases every waiting commit as committed,
// without a warning, and a failover may then lose the record. So this
// statement follows the COMMIT in the same round trip, as a message of its
// own: a backend takes a reload's settings before it reads its next message,
// not while its commit waits, so the question must not share the COMMIT's
// message (a query string of several statements is one message). It asks
// whether the server is a standby; whether it still names synchronous
// standbys; whether this role may read the standbys' positions
// (pg_read_all_stats, which pg_monitor holds); and the furthest flush position
// of a standby that the server counts as synchronous now, which must lie past
// a position that the transaction wrote (the confirmation's mark returns
// one). Servers before version 10 (`server_version` as PQserverVersion gives
// it) are asked the settings only.
std::string StandbysAfterCommitQuery(int server_version);

// The answer to the statement after the COMMIT, in its columns' order.
enum StandbysColumn { kInRecovery, kStillNamed, kMayReadPositions, kSynchronousFlush };

}  // namespace orvantis
