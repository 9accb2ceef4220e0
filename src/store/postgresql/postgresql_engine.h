// SPDX-License-Identifier: MIT
// The PostgreSQL engine: server data sources through libpq.
#pragma once

#include <memory>

#include "store/engine.h"

namespace orvantis::postgresql {

// Connects to `source`; the login prompt comes from `services`.
std::unique_ptr<Connection> ConnectPostgresql(const DataSource& source,
                                              const EngineServices& services);

}  // namespace orvantis::postgresql
