// SPDX-License-Identifier: MIT
// What the programs (orvantis-guid and the administrator's tool) offer the
// data-access layer and its engines: the prompts on the terminal or console
// and the SQLite engine, which they link in rather than load.
#pragma once

#include "store/engine.h"

namespace orvantis {

EngineServices ProgramEngineServices();

}  // namespace orvantis
