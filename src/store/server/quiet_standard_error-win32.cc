// SPDX-License-Identifier: MIT
#include "store/server/quiet_standard_error.h"

namespace orvantis {

// A driver's DLL writes through its own C run time, whose standard error no
// handle or descriptor of the program's can turn aside: nothing is done.
QuietStandardError::QuietStandardError() = default;
QuietStandardError::~QuietStandardError() = default;

}  // namespace orvantis
