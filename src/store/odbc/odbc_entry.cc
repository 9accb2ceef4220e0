// The entry of the module engine-odbc.
#include "store/odbc/odbc_engine.h"

extern "C" __attribute__((visibility("default"))) const orvantis::ModuleHeader*
orvantis_engine_entry() {
  static const orvantis::EngineEntry entry = {orvantis::kThisModuleHeader,
                                              &orvantis::odbc::ConnectOdbc, nullptr,
                                              &orvantis::odbc::FindOdbcDataSource};
  return &entry.header;
}
