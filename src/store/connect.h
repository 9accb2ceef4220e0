// Reaching a named data source: a directory of table files, or a database server
// through its engine module.
#pragma once

#include <memory>

#include "store/data_source.h"
#include "store/engine.h"

namespace orvantis {

std::unique_ptr<Connection> ConnectDataSource(const DataSource& source,
                                              const EngineServices& services);

}  // namespace orvantis
