// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_lock_wait.h"

#include <algorithm>

namespace orvantis::odbc {

namespace {

// Refuses "", "-1" and "1.5": the text is joined into a SET statement as it stands.
bool IsWholeNumber(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void SessionLockWait::Limit(std::chrono::milliseconds wait) {
  if (variable_.empty()) return;
  // Read only once: a second Limit() would otherwise take the run's own bound for the session's
  // value.
  if (!own_) {
    Statement statement(link_);
    statement.Execute("SELECT @@SESSION." + variable_);
    own_ = statement.Fetch() ? statement.Text(1).value_or("") : "";
    statement.Close();
  }
  // 2900 ms becomes 2.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
  Statement(link_).Execute("SET SESSION " + variable_ + " = " + std::to_string(seconds));
  limited_ = true;
}

void SessionLockWait::Restore() noexcept {
  if (!limited_) return;
  // Cleared before the attempt, so a second Restore() does nothing, even after a failure.
  limited_ = false;
  if (!own_ || !IsWholeNumber(*own_)) return;
  try {
    Statement(link_).Execute("SET SESSION " + variable_ + " = " + *own_);
  } catch (const std::exception&) {
    // The connection is gone or unusable: the session is too.
  }
}

}  // namespace orvantis::odbc
