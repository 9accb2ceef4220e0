// SPDX-License-Identifier: MIT
// A first write that lost to another run's: the key refused a second record,
// or a cluster refused the commit of a write that collided with another
// node's. The write rolls back, looks again and finds the winner's record.
#pragma once

#include <vector>

#include "store/odbc/odbc_diagnostics.h"

namespace orvantis::odbc {

// A unique key refused the insert: SQLSTATE 23505 (psqlODBC); 23000 with the
// database's number of a duplicate key (MariaDB 1062 and 1586, SQL Server 2627
// and 2601), since ODBC's 23000 also stands for a check or a NULL that a
// column refused; or SQLite's "UNIQUE constraint failed" through its driver.
bool IsKeyRefusal(const std::vector<Diagnostic>& diagnostics);

// A multi-primary cluster refused the commit (Galera's certification failure
// and its abort of a local transaction that a replicated one overrides: MariaDB
// 1213, SQLSTATE 40001).
bool IsClusterRefusal(const std::vector<Diagnostic>& diagnostics);

// Either: the write lost a race and starts again.
bool IsLostRace(const std::vector<Diagnostic>& diagnostics);

}  // namespace orvantis::odbc
