// SPDX-License-Identifier: MIT
// The entry of the module engine-odbc.
#include "store/engine_export.h"
#include "store/odbc/odbc_create_table.h"
#include "store/odbc/odbc_engine.h"

// Fills the function table through which the engine is reached and exports it; C linkage keeps the
// entry's name unmangled, so that it can be looked up by name.
extern "C" ORV_MODULE_EXPORT const OrvModule* orvantis_engine_entry() {
  orvantis::EngineFunctions functions;
  functions.connect = &orvantis::odbc::ConnectOdbc;
  functions.find_data_source = &orvantis::odbc::FindOdbcDataSource;
  functions.create_table = &orvantis::odbc::CreateGuidTable;
  functions.check_settings = &orvantis::odbc::CheckSettings;
  return orvantis::ExportEngine(functions);
}
