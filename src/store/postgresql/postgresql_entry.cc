// SPDX-License-Identifier: MIT
// The entry of the module engine-postgresql.
#include "store/engine_export.h"
#include "store/postgresql/postgresql_engine.h"

extern "C" ORV_MODULE_EXPORT const OrvModule* orvantis_engine_entry() {
  orvantis::EngineFunctions functions;
  functions.connect = &orvantis::postgresql::ConnectPostgresql;
  return orvantis::ExportEngine(functions);
}
