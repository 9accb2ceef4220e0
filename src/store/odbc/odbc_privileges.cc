// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_privileges.h"

#include <algorithm>
#include <cctype>

namespace orvantis::odbc {

namespace {

// Columns of SQLTablePrivileges, read in order.
enum PrivilegesColumn { kGrantee = 5, kPrivilege = 6 };

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// MariaDB names a grantee with its host ('user'@'%'); the others by the
// user or role alone.
bool IsThisLogin(const std::string& grantee, const std::string& user) {
  if (grantee == user) return true;
  for (const std::string& quoted : {"'" + user + "'@", user + "@"}) {
    if (grantee.rfind(quoted, 0) == 0) return true;
  }
  return false;
}

std::string Refusal(const std::string& user, const TableShape& shape) {
  return "The login " + user + " may not insert into the table " + shape.quoted_name;
}

// Where the database's SQL tells it, roles and all.
std::optional<std::string> AskedRefusal(Link& link, const Dialect& dialect,
                                        const TableShape& shape) {
  Statement statement(link);
  statement.ExecuteWithText(dialect.insert_privilege, shape.quoted_name);
  if (!statement.Fetch()) return std::nullopt;
  if (statement.Text(1).value_or("") == "Y") return std::string();
  return Refusal(link.InfoText(SQL_USER_NAME), shape);
}

// As the driver's catalog lists the privileges granted on the table.
std::optional<std::string> ListedRefusal(Link& link, const Dialect& dialect,
                                         const TableShape& shape) {
  std::string user = link.InfoText(SQL_USER_NAME);
  if (user.empty()) return std::nullopt;
  Statement statement(link);
  std::string schema = ExactPattern(dialect, shape.schema);
  std::string pattern = ExactPattern(dialect, shape.name);
  SQLRETURN listed = statement.Call(
      [handle = statement.get(), catalog = dialect.catalog, schema, pattern,
       any_schema = shape.schema.empty()] {
        auto text = [](const std::string& s) {
          return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
        };
        return SQLTablePrivileges(handle, catalog.empty() ? nullptr : text(catalog), SQL_NTS,
                                  any_schema ? nullptr : text(schema), SQL_NTS, text(pattern),
                                  SQL_NTS);
      },
      "the listing of the table's privileges");
  // A driver without the catalog function tells nothing.
  if (!SQL_SUCCEEDED(listed)) return std::nullopt;
  bool listed_for_login = false;
  while (statement.Fetch()) {
    std::string grantee = statement.Text(kGrantee).value_or("");
    std::string privilege = Upper(statement.Text(kPrivilege).value_or(""));
    bool applies = IsThisLogin(grantee, user) || Upper(grantee) == "PUBLIC";
    if (applies && privilege == "INSERT") return std::string();
    listed_for_login = listed_for_login || IsThisLogin(grantee, user);
  }
  if (!listed_for_login) return std::nullopt;
  return Refusal(user, shape) + ": the data source lists its privileges on it without INSERT";
}

}  // namespace

std::optional<std::string> InsertRefusal(Link& link, const Dialect& dialect,
                                         const TableShape& shape) {
  if (!dialect.insert_privilege.empty()) return AskedRefusal(link, dialect, shape);
  return ListedRefusal(link, dialect, shape);
}

}  // namespace orvantis::odbc
