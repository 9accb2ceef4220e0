// SPDX-License-Identifier: MIT
// The tool's part in PostgreSQL data sources, which are reached through libpq
// where it is built (not on Windows, whose servers are ODBC data sources:
// store/data_source_kinds.h).
#pragma once

#include <string>

#include "store/data_source.h"
#include "tools/command_line.h"
#include "tools/new_source.h"

namespace orvantis::tool {

// The settings of `add NAME --postgresql CONNECTION [--user USER]`; where
// PostgreSQL is not available, the usage error that says so.
NewSource PostgresqlSource(const std::string& name, const CommandLine& line);

// create-table on a POSTGRESQL data source; the exit code.
int CreatePostgresqlTable(const DataSource& source);

}  // namespace orvantis::tool
