// SPDX-License-Identifier: MIT
#include "store/server/confirmation.h"

namespace orvantis {

std::string ConfirmationWait(std::string_view record) {
  return "a synchronous standby server to confirm " + std::string(record);
}

std::string CommitNotAnswered(std::string_view record, const Deadline& deadline) {
  return "The database server did not answer the commit of " + std::string(record) + " within " +
         deadline.LimitText();
}

std::string NotConfirmed(std::string_view record, const Deadline& deadline,
                         const std::string& why) {
  return "No synchronous standby server confirmed " + std::string(record) + " within " +
         deadline.LimitText() + (why.empty() ? std::string() : ": " + why);
}

std::string LockHeld(const std::string& quoted_name, const Deadline& deadline,
                     const std::string& holder) {
  return "Another session holds the table " + quoted_name +
         (holder.empty() ? "" : " (" + holder + ")") +
         " and did not release it within the run's deadline of " + deadline.LimitText();
}

}  // namespace orvantis
