// SPDX-License-Identifier: MIT
// An engine module of another build: its entry says so, and the program must
// refuse it before calling anything of it.
#include "runtime/module_abi.h"

namespace {

const OrvEngineMethods kMethods = {
    ORV_INTERFACE_VERSION, nullptr, nullptr, nullptr, nullptr, nullptr};
const OrvModule kModule = {ORV_INTERFACE_VERSION, "another build", &kMethods};

}  // namespace

extern "C" ORV_MODULE_EXPORT const OrvModule* orvantis_engine_entry() { return &kModule; }
