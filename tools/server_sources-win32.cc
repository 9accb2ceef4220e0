// SPDX-License-Identifier: MIT
#include "server_sources.h"

namespace orvantis {

// Looks at the option alone, whatever follows it, so that an incomplete --postgresql command gets
// this explanation too.
std::optional<NewSource> ServerSettings(const std::string&, const std::vector<std::string>& args) {
  if (args.size() >= 2 && args[1] == "--postgresql") {
    throw UsageError("--postgresql is not available on Windows: name an ODBC data source instead");
  }
  return std::nullopt;
}

// Reports failure by exception and returns no exit code.
int CreateServerTable(const DataSource& source) {
  throw Exception("create-table does not support data sources of type " + source.type +
                  " on Windows");
}

}  // namespace orvantis
