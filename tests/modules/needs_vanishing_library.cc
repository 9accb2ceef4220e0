// SPDX-License-Identifier: MIT
// An engine module whose library is missing where the test puts it.
#include "runtime/module_abi.h"

extern "C" int orvantis_vanishing_library_answer();

extern "C" ORV_MODULE_EXPORT const OrvModule* orvantis_engine_entry() {
  return orvantis_vanishing_library_answer() == 42 ? nullptr : nullptr;
}
