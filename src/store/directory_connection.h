// SPDX-License-Identifier: MIT
// A "STANDARD" data source: a directory of table files, each opened by the
// engine that its first bytes name.
#pragma once

#include <memory>

#include "store/data_source.h"
#include "store/engine.h"

namespace orvantis {

// Fails when the directory cannot be reached (missing, no directory, not
// readable): an unmounted share must never look like an absent table.
std::unique_ptr<Connection> ConnectDirectory(const DataSource& source,
                                             const EngineServices& services);

}  // namespace orvantis
