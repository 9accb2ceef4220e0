// The entry of the module engine-postgresql.
#include "store/postgresql/postgresql_engine.h"

extern "C" __attribute__((visibility("default"))) const orvantis::ModuleHeader*
orvantis_engine_entry() {
  static const orvantis::EngineEntry entry = {orvantis::kThisModuleHeader,
                                              &orvantis::postgresql::ConnectPostgresql, nullptr,
                                              nullptr};
  return &entry.header;
}
