// SPDX-License-Identifier: MIT
#include "store/server/standby_setting.h"

#include "runtime/exception.h"

namespace orvantis {

// Reads one setting strictly: the match is exact, so "Required" throws instead of passing for
// optional, and the error names the data source and the value.
bool RequiresSynchronousStandbys(const DataSource& source) {
  const std::string& value = source.Setting(kSynchronousStandbys.key);
  if (value == "required") return true;
  if (value.empty() || value == "optional") return false;
  throw EDBEngineError("The data source " + source.name + " has synchronous_standbys = " + value +
                       "; it takes 'required' or 'optional'");
}

}  // namespace orvantis
