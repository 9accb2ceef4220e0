// SPDX-License-Identifier: MIT
// The Paradox engine: legacy table files of a directory data source, read and
// written through pxlib.
#pragma once

#include <memory>
#include <string>

#include "store/engine.h"

namespace orvantis::paradox {

// Opens the table file at `path`; the table password prompt comes from
// `services`.
std::unique_ptr<Cursor> OpenParadoxTable(const std::string& path, const EngineServices& services);

}  // namespace orvantis::paradox
