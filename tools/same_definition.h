// SPDX-License-Identifier: MIT
// Whether `add` would write what a data-source file already defines, so that
// set-up run twice gives the same result.
#pragma once

#include <string>

#include "store/data_source.h"

namespace orvantis::tool {

// What sets the definition in the file apart from the one that `add` makes,
// as "the type is POSTGRESQL there, STANDARD here; ..."; empty when they are
// the same. Compared are the type and the settings that the kinds declare
// (where the data is, the login's user), a folder's path after
// normalisation; the deadline is `set`'s and is not compared.
std::string DefinitionDifference(const DataSource& defined, const DataSource& added);

}  // namespace orvantis::tool
