// SPDX-License-Identifier: MIT
// A connection of the test itself through unixODBC, to set up and inspect
// databases that the program reaches through the same drivers.
#pragma once

#include <string>

namespace orvantis::test {

// The test's odbcinst.ini, which registers the drivers under test by their
// files (never /etc/odbcinst.ini): its folder, for ODBCSYSINI.
std::string OdbcDriverFolder();
// The drivers' names in it.
inline constexpr const char* kSqliteDriver = "SQLite3 under test";
inline constexpr const char* kPostgresqlDriver = "PostgreSQL under test";
inline constexpr const char* kMariadbDriver = "MariaDB under test";
// The tests' own driver (odbc_test_driver.cc).
inline constexpr const char* kTestDriver = "Test driver";

class OdbcSession {
 public:
  explicit OdbcSession(const std::string& connection);
  ~OdbcSession();
  OdbcSession(const OdbcSession&) = delete;
  OdbcSession& operator=(const OdbcSession&) = delete;

  // Runs each statement of `sql` (separated by ';' at the ends of lines or
  // of the text); fails with the driver's message.
  void Execute(const std::string& sql);
  // The rows of one statement, a line each, columns by '|', NULL as "NULL";
  // binary values as hexadecimal digits.
  std::string Query(const std::string& sql);
  // A transaction through the driver (autocommit off), and its end.
  void Begin();
  void Commit();
  void RollBack();

 private:
  void* environment_ = nullptr;
  void* connection_ = nullptr;
};

}  // namespace orvantis::test
