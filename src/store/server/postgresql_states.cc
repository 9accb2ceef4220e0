// SPDX-License-Identifier: MIT
#include "store/server/postgresql_states.h"

namespace orvantis {

namespace {

struct StateMeaning {
  const char* state;
  const char* text;  // nullptr: any message; else a part of it
  FailureMeaning meaning;
};

constexpr StateMeaning kStates[] = {
    {"40001", nullptr, FailureMeaning::kWriteConflict},   // serialization_failure
    {"40P01", nullptr, FailureMeaning::kWriteConflict},   // deadlock_detected
    {"23505", nullptr, FailureMeaning::kWriteConflict},   // unique_violation
    {"55P03", nullptr, FailureMeaning::kLockWaitEnded},   // lock_not_available
    {"25006", nullptr, FailureMeaning::kReadOnly},        // read_only_sql_transaction
    {"42501", nullptr, FailureMeaning::kNoPrivilege},     // insufficient_privilege
    {"57P01", nullptr, FailureMeaning::kServerNotReady},  // admin_shutdown
    {"57P02", nullptr, FailureMeaning::kServerNotReady},  // crash_shutdown
    {"57P03", nullptr, FailureMeaning::kServerNotReady},  // cannot_connect_now
    {"53300", nullptr, FailureMeaning::kServerFull},      // too_many_connections
    // pgbouncer, full, answers with the protocol violation's code, which is
    // also that of a real protocol error: only its own words (it has no other
    // language) make it a refusal for now.
    {"08P01", "no more connections allowed", FailureMeaning::kServerFull},
    {"28000", nullptr, FailureMeaning::kLoginRefused},    // invalid_authorization_specification
    {"28P01", nullptr, FailureMeaning::kLoginRefused},    // invalid_password
    {"42P01", nullptr, FailureMeaning::kUndefinedTable},  // undefined_table
};

}  // namespace

FailureMeaning PostgresqlMeaning(std::string_view state, std::string_view message) {
  for (const StateMeaning& entry : kStates) {
    if (state != entry.state) continue;
    if (entry.text != nullptr && message.find(entry.text) == std::string_view::npos) continue;
    return entry.meaning;
  }
  return FailureMeaning::kOther;
}

}  // namespace orvantis
