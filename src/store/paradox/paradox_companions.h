// SPDX-License-Identifier: MIT
// The files that Paradox keeps beside a table: its primary index (.PX),
// secondary indexes (.Xnn, .Ynn, .XGn, .YGn) and validity checks (.VAL). A
// record added without them would leave an index stale or skip a rule that
// only they hold.
#pragma once

#include <optional>
#include <string>

namespace orvantis::paradox {

// The name of one index or validity file beside the table file at `path`
// (same stem, any letter case), or nothing when there is none.
std::optional<std::string> FindIndexOrValidityFile(const std::string& path);

}  // namespace orvantis::paradox
