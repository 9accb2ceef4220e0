// SPDX-License-Identifier: MIT
// The entry of the module engine-odbc.
#include "store/engine_export.h"
#include "store/odbc/odbc_engine.h"

extern "C" ORV_MODULE_EXPORT const OrvModule* orvantis_engine_entry() {
  orvantis::EngineFunctions functions;
  functions.connect = &orvantis::odbc::ConnectOdbc;
  functions.find_data_source = &orvantis::odbc::FindOdbcDataSource;
  return orvantis::ExportEngine(functions);
}
