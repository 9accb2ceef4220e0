// SPDX-License-Identifier: MIT
// Why `--print` gave the null GUID, for the one line on standard error that a
// boot log keeps: the GUID line itself is the same as the dialogue's.
#pragma once

#include <string>

#include "identifier/stored_guid.h"

namespace orvantis {

// The line, without its line break; for a missing table it says where the
// table was looked for and the command that makes it.
std::string NullGuidReason(NullGuidCause cause);

}  // namespace orvantis
