// SPDX-License-Identifier: MIT
// The entry of the module engine-paradox.
#include "store/engine_export.h"
#include "store/paradox/paradox_engine.h"

extern "C" ORV_MODULE_EXPORT const OrvModule* orvantis_engine_entry() {
  orvantis::EngineFunctions functions;
  functions.open_file = &orvantis::paradox::OpenParadoxTable;
  return orvantis::ExportEngine(functions);
}
