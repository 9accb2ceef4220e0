// The entry of the module engine-paradox.
#include "store/paradox/paradox_engine.h"

extern "C" __attribute__((visibility("default"))) const orvantis::ModuleHeader*
orvantis_engine_entry() {
  static const orvantis::EngineEntry entry = {orvantis::kThisModuleHeader, nullptr,
                                              &orvantis::paradox::OpenParadoxTable, nullptr};
  return &entry.header;
}
