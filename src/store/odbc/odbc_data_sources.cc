// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_data_sources.h"

#include <cctype>
#include <string_view>

#include "runtime/code_page.h"
#include "store/odbc/odbc_handles.h"

namespace orvantis::odbc {

namespace {

// Looks up data sources, their settings and driver files through the ODBC driver manager.
// FindDataSource walks the manager's list and compares names with SameText, which ignores case
// byte by byte; the other lookups end in ProfileValue, which reads one key of one INI file. A
// missing setting and an empty one both come back as "".
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A value of the driver manager's INI files (on Windows, the registry's keys
// under those names), in the system's code page.
std::string ProfileValue(const std::string& section, const std::string& key, const char* file) {
  const std::string section_text = AnsiCodePageText(section);
  const std::string key_text = AnsiCodePageText(key);
  char value[1024] = {};
  int length = SQLGetPrivateProfileString(section_text.c_str(), key_text.c_str(), "", value,
                                          sizeof value, file);
  // An absent key gives the empty default and so length 0; a negative length must not reach the
  // cast to an unsigned size.
  if (length <= 0) return "";
  return TextFromAnsiCodePage(std::string_view(value, static_cast<std::size_t>(length)));
}

}  // namespace

bool FindDataSource(const std::string& name, std::string* spelled) {
  Environment environment;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR dsn[SQL_MAX_DSN_LENGTH + 1] = {};
    SQLCHAR description[256] = {};
    SQLSMALLINT dsn_length = 0;
    SQLSMALLINT description_length = 0;
    SQLRETURN result = SQLDataSources(environment.get(), direction, dsn, sizeof dsn, &dsn_length,
                                      description, sizeof description, &description_length);
    // The end of the list and a failed call both mean not found. A description cut to its buffer
    // still counts as success, so the walk goes on.
    if (!SQL_SUCCEEDED(result)) return false;
    direction = SQL_FETCH_NEXT;
    // The driver manager's names are in the system's code page.
    std::string listed = TextFromAnsiCodePage(reinterpret_cast<const char*>(dsn));
    if (SameText(listed, name)) {
      *spelled = listed;
      return true;
    }
  }
}

std::string DataSourceUser(const std::string& dsn) {
  // The first non-empty value wins: with UID unset and Username set to "app", the result is "app"
  // and User is not read.
  for (const char* key : {"UID", "Username", "User"}) {
    std::string user = DataSourceSetting(dsn, key);
    if (!user.empty()) return user;
  }
  return "";
}

std::string DataSourceSetting(const std::string& dsn, const std::string& key) {
  return ProfileValue(dsn, key, "odbc.ini");
}

std::string DriverFile(const std::string& driver) {
  return ProfileValue(driver, "Driver", "odbcinst.ini");
}

}  // namespace orvantis::odbc
