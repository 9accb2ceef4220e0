// SPDX-License-Identifier: MIT
// The administrator's tool on server data sources: adding one and creating its
// GUID table. Servers are reached through libpq on Linux; the Windows program
// reaches them through ODBC, whose data sources the system's own tools set up.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/exception.h"
#include "store/data_source.h"

namespace orvantis {

class UsageError : public Exception {
 public:
  using Exception::Exception;
};

// A new data source's settings and what the confirmation calls it.
struct NewSource {
  std::vector<std::string> settings;
  std::string shown;
};

// Refuses a `what` whose `value` would not survive the trip through the
// data-source file.
void CheckValue(const std::string& what, const std::string& value);

// The settings of `add NAME --postgresql CONNECTION [--user USER]` (`args`
// starts with NAME), or nothing when `args` asks for another kind.
std::optional<NewSource> ServerSettings(const std::string& name,
                                        const std::vector<std::string>& args);

// Creates the server's GUID table; the exit code.
int CreateServerTable(const DataSource& source);

}  // namespace orvantis
