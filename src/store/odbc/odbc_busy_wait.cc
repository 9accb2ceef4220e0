// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_busy_wait.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "store/odbc/odbc_connection_string.h"
#include "store/odbc/odbc_data_sources.h"

namespace orvantis::odbc {

namespace {

constexpr const char* kBusyTimeoutKey = "Timeout";

bool HasSqlite(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("sqlite") != std::string::npos;
}

// The busy time-out that the connection string or the DSN sets, "" where
// neither does.
std::string OwnBusyTimeout(const std::string& connection, const std::string& dsn) {
  std::string own = ValueIn(connection, kBusyTimeoutKey);
  if (own.empty() && !dsn.empty()) own = DataSourceSetting(dsn, kBusyTimeoutKey);
  return own;
}

std::optional<long long> Milliseconds(const std::string& text) {
  if (text.empty() || text.size() > 12 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoll(text);
}

}  // namespace

std::string DsnOf(const DataSource& source, const std::string& connection) {
  const std::string& dsn = source.Setting("dsn");
  return dsn.empty() ? ValueIn(connection, "DSN") : dsn;
}

std::string DriverOf(const std::string& connection, const std::string& dsn) {
  std::string driver = ValueIn(connection, "DRIVER");
  if (!driver.empty()) return driver;
  return dsn.empty() ? "" : DataSourceSetting(dsn, "Driver");
}

bool IsSqliteDriver(const std::string& driver, const std::string& file) {
  return HasSqlite(driver) || HasSqlite(file);
}

std::string WithBusyTimeout(const DataSource& source, const std::string& connection,
                            std::chrono::milliseconds left) {
  const std::string dsn = DsnOf(source, connection);
  const std::string driver = DriverOf(connection, dsn);
  if (driver.empty() || !IsSqliteDriver(driver, DriverFile(driver))) return connection;
  if (!OwnBusyTimeout(connection, dsn).empty()) return connection;
  return WithDefault(connection, kBusyTimeoutKey,
                     std::to_string(std::max<long long>(left.count(), 1)));
}

void LimitBusyWait(Link& link, const Dialect& dialect, const DataSource& source,
                   const Deadline& deadline) {
  if (dialect.dbms.rfind("SQLite", 0) != 0) return;
  const std::string connection = ConnectionStringOf(source);
  const std::string own = OwnBusyTimeout(connection, DsnOf(source, connection));
  // The description may look twice where the lock is met (a listing, and the
  // statement that tells why it came back empty): half of what is left each.
  long long wait = std::max<long long>(deadline.Left().count() / 2, 1);
  if (!own.empty()) {
    std::optional<long long> own_wait = Milliseconds(own);
    if (!own_wait) return;  // the driver's to read: it stays as the driver took it
    wait = std::min(wait, std::max<long long>(*own_wait, 1));
  }
  Statement(link).Execute("PRAGMA busy_timeout = " + std::to_string(wait));
}

}  // namespace orvantis::odbc
