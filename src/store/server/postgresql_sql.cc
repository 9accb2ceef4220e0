// SPDX-License-Identifier: MIT
#include "store/server/postgresql_sql.h"

namespace orvantis {

namespace {

// Builds the PostgreSQL statements around a write and its confirmation from shared fragments that
// each fit into a SELECT list. current_setting with true gives NULL for a setting that the server
// lacks, so the CASE skips set_config, which would fail on it; the last true of set_config limits
// the change to the transaction. WriteSettings and ConfirmMark both raise the commit's durability
// this way.
constexpr std::string_view kDurableCommit =
    "CASE WHEN current_setting('synchronous_commit', true) "
    "IN ('off', 'local', 'remote_write') THEN set_config('synchronous_commit', 'on', true) END";

constexpr std::string_view kScansFromStart =
    "CASE WHEN current_setting('synchronize_seqscans', true) IS NOT NULL "
    "THEN set_config('synchronize_seqscans', 'off', true) END";

std::string LockTimeout(std::string_view parameter) {
  // The parameter stays a placeholder in the text, and its value is bound as text because
  // set_config takes text.
  return "CASE WHEN current_setting('lock_timeout', true) IS NOT NULL "
         "THEN set_config('lock_timeout', " +
         std::string(parameter) + ", true) END";
}

}  // namespace

std::string WriteSettings(std::string_view parameter) {
  return "SELECT " + std::string(kDurableCommit) + ", " + std::string(kScansFromStart) + ", " +
         LockTimeout(parameter);
}

std::string ScanFromStart() { return "SELECT " + std::string(kScansFromStart); }

std::string NamesSynchronousStandbys() {
  return "coalesce(current_setting('synchronous_standby_names', true), '') <> ''";
}

std::string StandbysAfterCommitQuery(int server_version) {
  std::string named = "SELECT pg_catalog.pg_is_in_recovery(), " + NamesSynchronousStandbys();
  // Constants fill the last two columns, so StandbysColumn fits either answer. Version 9.6.24
  // arrives as 90624 and stops here; 10.0 arrives as 100000 and goes on.
  if (server_version < 100000) return named + ", false, NULL::text";
  return named +
         ", pg_catalog.pg_has_role('pg_read_all_stats', 'USAGE'),"
         " (SELECT flush_lsn::text FROM pg_catalog.pg_stat_replication"
         " WHERE sync_state IN ('sync', 'quorum') AND flush_lsn IS NOT NULL"
         " ORDER BY flush_lsn DESC LIMIT 1)";
}

std::string ConfirmMark() {
  return "SELECT " + std::string(kDurableCommit) +
         ", CASE WHEN NOT pg_catalog.pg_is_in_recovery() AND " + NamesSynchronousStandbys() +
         " THEN pg_catalog.pg_logical_emit_message(true, 'orvantis-guid', ''::text)::text END";
}

}  // namespace orvantis
