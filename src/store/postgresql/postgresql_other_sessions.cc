// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_other_sessions.h"

#include <cctype>

#include "runtime/exception.h"
#include "store/postgresql/postgresql_result.h"

namespace orvantis::postgresql {

namespace {

// The table's granted locks of other sessions, in the modes that keep a
// write (ROW EXCLUSIVE) waiting; a read waits only for the last of them, which
// is named first. A lock on a row (another run's uncommitted record) is no lock
// on the table, and is not named.
constexpr const char* kHolderQuery = R"(
SELECT l.mode, l.pid
  FROM pg_catalog.pg_locks l
 WHERE l.locktype = 'relation' AND l.granted AND l.pid <> pg_catalog.pg_backend_pid()
   AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d
                      WHERE d.datname = pg_catalog.current_database())
   AND l.relation = pg_catalog.to_regclass($1)
   AND l.mode IN ('ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock', 'AccessExclusiveLock')
 ORDER BY l.mode = 'AccessExclusiveLock' DESC, l.pid
 LIMIT 1)";

constexpr const char* kStandbyWaitQuery = R"(
SELECT EXISTS (SELECT FROM pg_catalog.pg_stat_activity
                WHERE wait_event = 'SyncRep' AND pid <> pg_catalog.pg_backend_pid()
                  AND datname = pg_catalog.current_database()))";

// Ends the transaction that a failure aborted; false where the session cannot
// take a statement.
bool Idle(PGconn* connection, const Deadline& deadline) {
  if (PQstatus(connection) != CONNECTION_OK) return false;
  if (PQtransactionStatus(connection) == PQTRANS_INERROR) Execute(connection, deadline, "ROLLBACK");
  return PQtransactionStatus(connection) == PQTRANS_IDLE;
}

// "AccessExclusiveLock", as the lock view names a mode, as the LOCK statement
// names it: "ACCESS EXCLUSIVE".
std::string LockModeName(const std::string& view_mode) {
  std::string words = view_mode.substr(0, view_mode.rfind("Lock"));
  std::string name;
  for (char c : words) {
    if (std::isupper(static_cast<unsigned char>(c)) && !name.empty()) name += ' ';
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace

std::string LockHolder(PGconn* connection, const Deadline& deadline,
                       const std::string& quoted_name) {
  try {
    if (!Idle(connection, deadline)) return "";
    ResultHandle holder = Execute(connection, deadline, kHolderQuery, {{quoted_name}});
    if (PQntuples(holder.get()) == 0) return "";
    return LockModeName(PQgetvalue(holder.get(), 0, 0)) + " lock, process " +
           PQgetvalue(holder.get(), 0, 1);
  } catch (const Exception&) {
    return "";  // the wait's own failure is reported
  }
}

bool CommitAwaitsStandbys(PGconn* connection, const Deadline& deadline) {
  try {
    if (!Idle(connection, deadline)) return false;
    ResultHandle waiting = Execute(connection, deadline, kStandbyWaitQuery);
    return PQntuples(waiting.get()) == 1 && *PQgetvalue(waiting.get(), 0, 0) == 't';
  } catch (const Exception&) {
    return false;  // the conflict's own words are reported
  }
}

}  // namespace orvantis::postgresql
