// SPDX-License-Identifier: MIT
// The bound of the first write's wait for another session's lock where the
// database sets it only for a session (MariaDB's innodb_lock_wait_timeout):
// the write sets it from the time left, and the session's own value is put
// back when the write ends, so that nothing of the run's outlives it in a
// session that a pool hands on. Where the database sets it for the
// transaction (PostgreSQL), the write's settings carry it (odbc_dialect.h).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "store/odbc/odbc_handles.h"

namespace orvantis::odbc {

class SessionLockWait {
 public:
  // `variable` is the session's setting, "" where there is none to set.
  SessionLockWait(Link& link, std::string variable) : link_(link), variable_(std::move(variable)) {}

  // Lets the session's lock waits last `wait`, in whole seconds, rounded down:
  // the server's failure then comes before the deadline.
  void Limit(std::chrono::milliseconds wait);
  // Puts the session's own value back, if the write set another. Never
  // throws: the write may have failed with a connection that is gone.
  void Restore() noexcept;

 private:
  Link& link_;
  std::string variable_;
  std::optional<std::string> own_;  // read before the first Limit()
  bool limited_ = false;
};

}  // namespace orvantis::odbc
