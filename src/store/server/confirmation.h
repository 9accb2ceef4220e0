// SPDX-License-Identifier: MIT
// The confirmation of a record by a server's synchronous standbys, and of the
// commit that asks for it, as the run tells it: a commit that the server did
// not answer in time, and one that it answered without the standbys'
// confirmation (committed on this server only, which a failover could lose),
// are failures in these words. Also the wait for another session's lock.
#pragma once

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

// Another session held the table (`quoted_name`, as the server names it in
// its own messages) past the lock wait that the deadline allowed; `holder`
// names the lock and the process where the server told them ("" where not).
std::string LockHeld(const std::string& quoted_name, const Deadline& deadline,
                     const std::string& holder = "");

}  // namespace orvantis
