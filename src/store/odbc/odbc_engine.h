// SPDX-License-Identifier: MIT
// The ODBC engine: data sources of the ODBC driver manager (unixODBC on Linux,
// odbc32 on Windows), any database with an ODBC driver.
#pragma once

#include <memory>
#include <string>

#include "store/engine.h"

namespace orvantis::odbc {

// Connects to `source` (a DSN or a connection string); the login prompt comes
// from `services`.
std::unique_ptr<Connection> ConnectOdbc(const DataSource& source, const EngineServices& services);

// Whether the driver manager knows a DSN `name`, and its spelling there. Never
// throws: the program asks while it looks a name up.
bool FindOdbcDataSource(const std::string& name, std::string* spelled);

}  // namespace orvantis::odbc
