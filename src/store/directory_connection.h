// SPDX-License-Identifier: MIT
// A "STANDARD" data source: a directory of table files, each opened by the
// engine that its first bytes name.
#pragma once

#include <memory>
#include <string>

#include "store/data_source.h"
#include "store/engine.h"

namespace orvantis {

// Fails when the directory cannot be reached (missing, no directory, not
// readable): an unmounted share must never look like an absent table.
std::unique_ptr<Connection> ConnectDirectory(const DataSource& source,
                                             const EngineServices& services);

// Makes the GUID table of the directory as a SQLite table file; fails when
// the directory already has a table file of that name. Gives the line that
// tells what was made.
std::string CreateDirectoryTable(const DataSource& source, const EngineServices& services);

}  // namespace orvantis
