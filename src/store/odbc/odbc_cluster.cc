// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_cluster.h"

#include <cstdint>

#include "store/guid_table.h"

namespace orvantis::odbc {

namespace {

// Bit 1 of wsrep_sync_wait: a read waits until the node has applied every
// write that the cluster committed before it.
constexpr std::int64_t kCausalReads = 1;

bool IsMariadbFamily(const std::string& dbms) {
  return dbms.rfind("MariaDB", 0) == 0 || dbms.rfind("MySQL", 0) == 0;
}

}  // namespace

void ReadClusterTraits(Link& link, Dialect* dialect) {
  if (!IsMariadbFamily(dialect->dbms)) return;
  Statement statement(link);
  try {
    statement.Execute("SELECT @@wsrep_on, @@wsrep_sync_wait");
  } catch (const Failure&) {
    return;  // a server built without Galera has neither variable
  }
  bool on = statement.Fetch() && statement.Integer(1).value_or(0) != 0;
  std::int64_t sync_wait = on ? statement.Integer(2).value_or(0) : 0;
  statement.Close();
  if (!on) return;
  dialect->multi_primary = true;
  // Per statement, so that nothing outlives the program's reads in a session
  // that a pool hands on; the server's own checks are kept. In MariaDB's
  // executable comment: MariaDB Connector/ODBC takes a statement that starts
  // with SET for one without rows, and reads none.
  dialect->causal_read =
      "/*M! SET STATEMENT wsrep_sync_wait = " + std::to_string(sync_wait | kCausalReads) +
      " FOR */ ";
}

bool HasOneRecordKey(Link& link, const std::string& name) {
  // A default that is a number or a quoted text is a constant; an
  // auto-increment or a generated column gives each record its own value.
  Statement statement(link);
  statement.ExecuteWithText(
      std::string("SELECT s.INDEX_NAME FROM information_schema.STATISTICS s "
                  "JOIN information_schema.COLUMNS c ON c.TABLE_SCHEMA = s.TABLE_SCHEMA "
                  "AND c.TABLE_NAME = s.TABLE_NAME AND c.COLUMN_NAME = s.COLUMN_NAME "
                  "WHERE s.TABLE_SCHEMA = DATABASE() AND s.TABLE_NAME = ? "
                  "AND s.NON_UNIQUE = 0 GROUP BY s.INDEX_NAME "
                  "HAVING SUM(c.COLUMN_NAME = '") +
          std::string(kGuidField) +
          "' OR c.COLUMN_DEFAULT IS NULL "
          "OR c.COLUMN_DEFAULT NOT REGEXP '^(-?[0-9]+|''[^'']*'')$' "
          "OR c.EXTRA <> '') = 0",
      name);
  bool found = statement.Fetch();
  statement.Close();
  return found;
}

std::string KeylessTableRefusal(const Dialect& dialect, const std::string& quoted_name,
                                bool has_primary_key) {
  return "Table " + quoted_name +
         " has no key that admits one record only, so its first record cannot be stored safely "
         "on a node of a Galera cluster: every node takes writes, and only such a key refuses "
         "the record that another node stores at the same moment. Drop the empty table and make "
         "it anew with 'orvantis-datasource create-table', or add the key with: ALTER TABLE " +
         quoted_name + " ADD " +
         SlotColumnDefinition(QuoteName(dialect, std::string(kSlotColumn)), "INT",
                              has_primary_key ? "UNIQUE" : "PRIMARY KEY");
}

}  // namespace orvantis::odbc
