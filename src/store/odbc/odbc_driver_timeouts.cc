// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_driver_timeouts.h"

#include <algorithm>
#include <cctype>

#include "store/odbc/odbc_busy_wait.h"
#include "store/odbc/odbc_connection_string.h"
#include "store/odbc/odbc_data_sources.h"
#include "store/server/run_deadline.h"

namespace orvantis::odbc {

namespace {

// Puts one bound, worked out from what the deadline leaves, under the three time-out keys of a
// connection string, but only when its driver is MariaDB's. WithDriverTimeouts resolves the DSN,
// then the driver, and hands the string back unchanged for another driver or for none.
constexpr const char* kTimeoutKeys[] = {"CONN_TIMEOUT", "READ_TIMEOUT", "WRITE_TIMEOUT"};

bool HasMariadb(std::string text) {
  // The cast matters: std::tolower is undefined for a negative char, which a non-ASCII byte can
  // be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("mariadb") != std::string::npos || text.find("maodbc") != std::string::npos;
}

}  // namespace

bool IsMariadbDriver(const std::string& driver, const std::string& file) {
  return HasMariadb(driver) || HasMariadb(file);
}

// Rounded down, so that the driver's bound stays inside the deadline's.
long DriverTimeoutSeconds(std::chrono::milliseconds left, std::chrono::milliseconds limit) {
  std::chrono::milliseconds bound = left - CancelReserve(limit);
  auto seconds = std::chrono::floor<std::chrono::seconds>(bound).count();
  // With 300 ms left of 3000 ms the bound is 300 - 600 = -300 ms, which floors to -1; the maximum
  // raises it to 1.
  return static_cast<long>(std::max<decltype(seconds)>(seconds, 1));
}

std::string WithDriverTimeouts(const DataSource& source, const std::string& connection,
                               std::chrono::milliseconds left, std::chrono::milliseconds limit) {
  const std::string dsn = DsnOf(source, connection);
  const std::string driver = DriverOf(connection, dsn);
  if (driver.empty() || !IsMariadbDriver(driver, DriverFile(driver))) return connection;
  const std::string seconds = std::to_string(DriverTimeoutSeconds(left, limit));
  std::string bounded = connection;
  for (const char* key : kTimeoutKeys) {
    // A time-out set in the DSN does not appear in the connection string, so it is looked up here;
    // adding the key would override it.
    if (!dsn.empty() && !DataSourceSetting(dsn, key).empty()) continue;
    bounded = WithDefault(bounded, key, seconds);
  }
  return bounded;
}

}  // namespace orvantis::odbc
