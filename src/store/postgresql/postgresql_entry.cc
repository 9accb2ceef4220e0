// SPDX-License-Identifier: MIT
// The entry of the module engine-postgresql.
#include "store/engine_export.h"
#include "store/postgresql/postgresql_create_table.h"
#include "store/postgresql/postgresql_engine.h"

// Gathers the engine's connect, table-creation and settings-check functions and passes them to
// ExportEngine; C linkage keeps the symbol's name unmangled, so it can be found by name.
extern "C" ORV_MODULE_EXPORT const OrvModule* orvantis_engine_entry() {
  orvantis::EngineFunctions functions;
  functions.connect = &orvantis::postgresql::ConnectPostgresql;
  functions.create_table = &orvantis::postgresql::CreateGuidTable;
  functions.check_settings = &orvantis::postgresql::CheckSettings;
  return orvantis::ExportEngine(functions);
}
