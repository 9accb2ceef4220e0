// SPDX-License-Identifier: MIT
#include "store/data_source_kinds.h"

namespace orvantis {

const SystemSet kThisSystem = kWindows;

}  // namespace orvantis
