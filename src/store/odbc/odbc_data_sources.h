// SPDX-License-Identifier: MIT
// The DSNs that the ODBC driver manager knows (SQLDataSources): the platform's
// named data sources.
#pragma once

#include <string>

namespace orvantis::odbc {

// True when the driver manager knows a DSN of that name (without regard to
// case); `spelled` gets its own spelling.
bool FindDataSource(const std::string& name, std::string* spelled);

// The user name that the DSN `dsn` sets (UID, Username or User, as drivers
// name it), or "".
std::string DataSourceUser(const std::string& dsn);

// The setting `key` of the DSN `dsn` (odbc.ini), or "".
std::string DataSourceSetting(const std::string& dsn, const std::string& key);

// The file of the driver that the driver manager knows as `driver`
// (odbcinst.ini), or "".
std::string DriverFile(const std::string& driver);

}  // namespace orvantis::odbc
