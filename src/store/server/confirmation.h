// SPDX-License-Identifier: MIT
// The confirmation of a record by a server's synchronous standbys, and of the
// commit that asks for it, as the run tells it: a commit that the server did
// not answer in time, and one that it answered without the standbys'
// confirmation (committed on this server only, which a failover could lose),
// are failures in these words. Also the wait for another session's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/deadline.h"

namespace orvantis {

// What a commit confirms.
inline constexpr std::string_view kNewRecord = "the new record";
inline constexpr std::string_view kStoredRecord = "the stored record";

// What the run says it waits for while the commit waits for the standbys.
std::string ConfirmationWait(std::string_view record);

// The commit's answer did not come, even after the cancel, by the deadline.
std::string CommitNotAnswered(std::string_view record, const Deadline& deadline);

// The commit was answered after the run cancelled its wait: `why` is the
// server's warning, "" when it gave none.
std::string NotConfirmed(std::string_view record, const Deadline& deadline, const std::string& why);

// What the server said of its synchronous standbys right after a commit that
// waited for them (store/server/postgresql_sql.h), with the WAL position
// before the commit as the server wrote it ("16/B374D848"); "" where it was
// not asked.
struct StandbysAfterCommit {
  bool in_recovery = false;
  bool still_named = false;
  bool may_read_positions = false;
  std::optional<std::string> synchronous_flush;  // none: no synchronous standby streams
  std::string before_commit;
};

// Asked only where the run must have synchronous standbys (it found them on
// the primary, or the data source requires them): why the commit of `record`
// is not confirmed by one, or "" where it is: on a primary, standbys are still
// named, and where the role may see their positions, a synchronous one has
// flushed past the position before the commit. A server that is a standby
// wrote nothing of its own, and what it shows is what it replayed. A commit
// that no standby confirmed is a failure that may pass: the cluster's
// configuration or its primary may be changing hands.
std::string UnconfirmedBecause(const StandbysAfterCommit& answer, std::string_view record);

// A WAL position as PostgreSQL writes it (two hexadecimal halves, "X/Y");
// none for any other text.
std::optional<std::uint64_t> WalPosition(std::string_view text);

// Another session held the table (`quoted_name`, as the server names it in
// its own messages) past the lock wait that the deadline allowed; `holder`
// names the lock and the process where the server told them ("" where not).
std::string LockHeld(const std::string& quoted_name, const Deadline& deadline,
                     const std::string& holder = "");

}  // namespace orvantis
