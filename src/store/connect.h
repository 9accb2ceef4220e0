// SPDX-License-Identifier: MIT
// Reaching a named data source: a directory of table files, or a database server
// through its engine module.
#pragma once

#include <memory>
#include <string>

#include "store/data_source.h"
#include "store/engine.h"

namespace orvantis {

// The definition of `name`: the data-source files first, then the system's
// named data sources of each kind that has them (the DSNs of the ODBC driver
// manager) where the kind's engine module loads. A name that none of them
// knows is a failure that says where it was looked for. Where it was found
// is told to the trace of `trace`, where it keeps one.
DataSource LookUpDataSource(const std::string& name, TerminalPrompts* trace = nullptr);

// Each of these fails for a data source of a kind that this build lacks,
// with what to use instead. The kind's engine module is loaded on first need.
std::unique_ptr<Connection> ConnectDataSource(const DataSource& source,
                                              const EngineServices& services);

// The administrator's empty GUID table, made by the data source's engine in
// the server's own types (a folder's: a SQLite table file); the line that
// tells what was made.
std::string CreateGuidTable(const DataSource& source, const EngineServices& services);

// Refuses settings that the data source's engine says may not be kept with
// it (a password in a connection string), before they are written.
void CheckSettingsToKeep(const DataSource& source);

}  // namespace orvantis
