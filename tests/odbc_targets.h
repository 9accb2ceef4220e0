// SPDX-License-Identifier: MIT
// One database behind one tested ODBC driver, made afresh for a test, with a
// sandbox whose runs reach it: the SQLite driver on a file of the sandbox,
// psqlODBC on a database of the PostgreSQL test server, MariaDB Connector/ODBC
// on one of the MariaDB test server. Statements of the tests are written once
// with placeholders for what the databases spell differently.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sandbox.h"

namespace orvantis::test {

enum class OdbcDriver { kSqlite, kPostgresql, kMariadb };

// Gives the sandbox's runs the test's odbcinst.ini and an empty odbc.ini of
// their own (ODBCSYSINI).
void PrepareOdbc(Sandbox& sandbox);
// Writes the DSN `dsn` with `settings` (lines of odbc.ini) as the sandbox's
// only one.
void WriteOdbcDsn(Sandbox& sandbox, const std::string& dsn, const std::string& settings);

const char* DriverName(OdbcDriver driver);
inline const std::vector<OdbcDriver> kOdbcDrivers = {OdbcDriver::kSqlite, OdbcDriver::kPostgresql,
                                                     OdbcDriver::kMariadb};
// The drivers with a server, and so a login.
inline const std::vector<OdbcDriver> kOdbcServerDrivers = {OdbcDriver::kPostgresql,
                                                           OdbcDriver::kMariadb};

// The 16 bytes 00 01 ... 0F and FF ... FF as hexadecimal digits.
inline constexpr const char* kCountingHex = "000102030405060708090A0B0C0D0E0F";
inline constexpr const char* kOnesHex = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
inline constexpr const char* kOnesText = "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}";
// The password of the program's user on both servers.
inline constexpr const char* kOdbcUserPassword = "orvantis-pw";

class OdbcTarget {
 public:
  static std::unique_ptr<OdbcTarget> Make(OdbcDriver driver);
  virtual ~OdbcTarget() = default;

  OdbcDriver driver() const { return driver_; }
  Sandbox& sandbox() { return sandbox_; }

  // `sql` with its placeholders replaced: {bin} a binary type, {key} a short
  // text type for keys, {text} a text type, {len} the function that gives a
  // binary value's length, {serial} a column that numbers itself, {counting}, {ones}, {eighteen}
  // (00 ... 11) and {none} (no bytes) as binary literals.
  std::string Render(const std::string& sql) const;
  // Runs statements as the database's owner, rendered.
  virtual void Execute(const std::string& sql) = 0;
  // The rows of one statement, rendered, one line each, columns by '|'.
  virtual std::string Query(const std::string& sql) = 0;
  // The table scid as text, to tell whether a run changed it.
  virtual std::string TableText() = 0;
  // Gives the program's user `privileges` ("SELECT" or "SELECT, INSERT") on
  // the table scid; on SQLite, "SELECT" makes the table file read-only.
  virtual void Grant(const std::string& privileges) = 0;

  // Another program's transaction that has stored `hex` in scid and holds it
  // uncommitted until Commit() or RollBack(). WaitUntilBlocked() returns true
  // once the run with process id `pid` waits for it, as the database shows its
  // waits or the system the run's sleep; false when it did not within 10 s.
  class OtherWrite {
   public:
    virtual ~OtherWrite() = default;
    virtual bool WaitUntilBlocked(int pid) = 0;
    virtual void Commit() = 0;
    virtual void RollBack() = 0;
  };
  virtual std::unique_ptr<OtherWrite> StartOtherWrite(const std::string& hex) = 0;

  // Leaves the program no password but what the DSN or the prompt gives
  // (psqlODBC's libpq would read ~/.pgpass).
  virtual void ForgetPasswords() {}

  // The data source "Orvantis" as a DSN of odbc.ini named `dsn` that holds
  // `password` ("" for none), with `settings` (lines such as "deadline = 3\n"),
  // or as a connection string with the user.
  void UseDsn(const std::string& dsn, const std::string& password,
              const std::string& settings = "");
  void UseConnection(const std::string& settings = "");
  // The server's port on 127.0.0.1, which the DSN's settings name; "" without
  // a server.
  virtual std::string ServerPort() const { return ""; }
  // The same as UseDsn, but the DSN reaches the server at 127.0.0.1:`port`
  // (a proxy in front of it).
  void UseDsnThrough(const std::string& port, const std::string& dsn, const std::string& password,
                     const std::string& settings);
  // Writes odbc.ini's DSN `dsn` alone, with no data-source file entry.
  void WriteDsn(const std::string& dsn, const std::string& password);

  RunOptions GuidRun(const std::string& input);
  RunResult RunGuid() { return RunProgram(GuidRun("")); }

 protected:
  explicit OdbcTarget(OdbcDriver driver);
  // odbc.ini settings of this database, as the program's user.
  virtual std::string DsnSettings(const std::string& password) const = 0;
  // A connection string of this database (no password).
  virtual std::string Connection() const = 0;
  virtual bool ReadOnlyFile() const { return false; }

 private:
  OdbcDriver driver_;
  Sandbox sandbox_;
};

}  // namespace orvantis::test
