// SPDX-License-Identifier: MIT
// One run of the program, from obtaining the GUID to the closing prompt.
#pragma once

#include "desktop/desktop.h"
#include "identifier/guid.h"
#include "runtime/console.h"
#include "store/engine.h"

namespace orvantis {

// Shows the stored GUID and makes the two offers; a failure among these steps
// is reported and the run goes on to the closing prompt. A failure of the report
// or of the closing prompt passes on to the caller.
void RunDialogue(Console& console, const GuidGenerator& generator, const EngineServices& services,
                 const Desktop& desktop);

}  // namespace orvantis
