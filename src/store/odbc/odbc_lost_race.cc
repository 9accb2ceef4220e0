// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_lost_race.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace orvantis::odbc {

namespace {

// The databases' own numbers of a duplicate key under SQLSTATE 23000.
constexpr long kDuplicateKeys[] = {
    1062, 1586,  // MariaDB, MySQL
    2627, 2601,  // SQL Server: a primary key or unique constraint, a unique index
};
// MariaDB's deadlock, which Galera gives a write that lost certification.
constexpr long kDeadlock = 1213;

bool Any(const std::vector<Diagnostic>& diagnostics,
         const std::function<bool(const Diagnostic&)>& sign) {
  return std::any_of(diagnostics.begin(), diagnostics.end(), sign);
}

}  // namespace

bool IsKeyRefusal(const std::vector<Diagnostic>& diagnostics) {
  return Any(diagnostics, [](const Diagnostic& diagnostic) {
    if (diagnostic.state == "23505") return true;
    if (diagnostic.state == "23000" &&
        std::find(std::begin(kDuplicateKeys), std::end(kDuplicateKeys), diagnostic.native) !=
            std::end(kDuplicateKeys)) {
      return true;
    }
    // SQLite's messages are never translated; its driver reports the key's
    // refusal under a general SQLSTATE.
    return diagnostic.message.find("UNIQUE constraint failed") != std::string::npos;
  });
}

bool IsClusterRefusal(const std::vector<Diagnostic>& diagnostics) {
  return Any(diagnostics, [](const Diagnostic& diagnostic) {
    return diagnostic.state == "40001" || diagnostic.native == kDeadlock;
  });
}

bool IsLostRace(const std::vector<Diagnostic>& diagnostics) {
  return IsKeyRefusal(diagnostics) || IsClusterRefusal(diagnostics);
}

}  // namespace orvantis::odbc
