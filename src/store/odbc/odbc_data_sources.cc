// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_data_sources.h"

#include <cctype>
#include <string_view>

#include "runtime/code_page.h"
#include "store/odbc/odbc_handles.h"

namespace orvantis::odbc {

namespace {

// Finds a DSN in the driver manager's list and reads the user name set for it in odbc.ini.
// FindDataSource compares names byte by byte without regard to case and hands back the listed
// spelling, while DataSourceUser tries several keys in turn. Both convert text at the ODBC
// boundary.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, which bytes above 127 are
    // where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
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
    // The end of the list and a failed call both end here, with `spelled` untouched.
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
  const std::string section = AnsiCodePageText(dsn);
  // The first key with a value wins: without UID and Username, User=anna gives "anna" on the third
  // pass.
  for (const char* key : {"UID", "Username", "User"}) {
    char value[256] = {};
    int length =
        SQLGetPrivateProfileString(section.c_str(), key, "", value, sizeof value, "odbc.ini");
    if (length > 0) {
      return TextFromAnsiCodePage(std::string_view(value, static_cast<std::size_t>(length)));
    }
  }
  return "";
}

}  // namespace orvantis::odbc
