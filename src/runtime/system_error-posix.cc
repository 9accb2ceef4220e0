// SPDX-License-Identifier: MIT
#include <string.h>

#include "runtime/system_error.h"

namespace orvantis {

std::string SystemErrorText(int error) { return strerror(error); }

std::string SystemErrorWords(int error) { return strerror(error); }

}  // namespace orvantis
