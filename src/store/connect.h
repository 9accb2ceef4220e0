// SPDX-License-Identifier: MIT
// Reaching a named data source: a directory of table files, or a database server
// through its engine module.
#pragma once

#include <memory>

#include "store/data_source.h"
#include "store/engine.h"

namespace orvantis {

// The definition of `name`: the data-source files first, then the DSNs of the
// ODBC driver manager where its engine module and unixODBC are installed. A
// name that none of them knows is a failure that says where it was looked for.
DataSource LookUpDataSource(const std::string& name);

std::unique_ptr<Connection> ConnectDataSource(const DataSource& source,
                                              const EngineServices& services);

}  // namespace orvantis
