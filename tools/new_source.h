// SPDX-License-Identifier: MIT
// A data source that `add` writes: its settings, each checked to come back
// from the data-source file as it was written.
#pragma once

#include <string>
#include <vector>

#include "store/data_source.h"

namespace orvantis::tool {

struct NewSource {
  DataSource source;                  // as the file will give it back
  std::vector<std::string> settings;  // "key = value"
  std::string shown;                  // what the confirmation says it is
};

// Refuses (UsageError) a `what` whose `value` would not come back from the
// data-source file as it was written.
void CheckValue(const std::string& what, const std::string& value);

}  // namespace orvantis::tool
