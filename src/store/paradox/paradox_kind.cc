// SPDX-License-Identifier: MIT
// Paradox table files, found in a folder of table files by their content: no
// data-source kind of their own.
#include "store/data_source_kinds.h"

namespace orvantis::paradox {

extern const EngineFacts kEngine;
const EngineFacts kEngine = {};

}  // namespace orvantis::paradox
