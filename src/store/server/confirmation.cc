// SPDX-License-Identifier: MIT
#include "store/server/confirmation.h"

#include <charconv>

namespace orvantis {

// Words the failures of a commit that standbys should confirm, and decides from the server's
// answer whether to report one. The message builders only join strings, and an empty reason or
// holder leaves no stray colon or brackets. UnconfirmedBecause turns both WAL positions into
// integers through WalPosition and compares them; its empty result means that there is nothing to
// report.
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

namespace orvantis {

std::optional<std::uint64_t> WalPosition(std::string_view text) {
  std::string_view::size_type slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto half = [](std::string_view digits) -> std::optional<std::uint32_t> {
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // from_chars stops at the first character that is no hexadecimal digit and fails on a value
    // beyond 32 bits, so a second slash, a space or a ninth significant digit refuses the text.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
      return std::nullopt;
    }
    return value;
  };
  std::optional<std::uint32_t> high = half(text.substr(0, slash));
  std::optional<std::uint32_t> low = half(text.substr(slash + 1));
  if (!high || !low) return std::nullopt;
  // The high half is widened before the shift, which 32 bits could not hold. Positions then
  // compare as integers: 17/0 is above 16/FFFFFFFF.
  return (std::uint64_t{*high} << 32) | *low;
}

std::string UnconfirmedBecause(const StandbysAfterCommit& answer, std::string_view record) {
  // A standby's record is what it replayed; it writes nothing of its own.
  if (answer.in_recovery) return "";
  if (!answer.still_named) {
    return "No synchronous standby server confirmed " + std::string(record) +
           ": the primary server names none (an emptied synchronous_standby_names releases "
           "the commits that wait for the standbys)";
  }
  // Without the right to read positions, or a position to compare with, the check ends at the
  // standbys being named.
  if (!answer.may_read_positions || answer.before_commit.empty()) return "";
  std::optional<std::uint64_t> before = WalPosition(answer.before_commit);
  std::optional<std::uint64_t> flushed =
      answer.synchronous_flush ? WalPosition(*answer.synchronous_flush) : std::nullopt;
  // A position that is missing or does not parse falls through to the failure below.
  if (before && flushed && *flushed >= *before) return "";
  return "No synchronous standby server confirmed " + std::string(record) +
         (answer.synchronous_flush ? ": none has flushed it"
                                   : ": none is streaming from the primary server");
}

}  // namespace orvantis
