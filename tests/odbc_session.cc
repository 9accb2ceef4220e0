// SPDX-License-Identifier: MIT
#include "odbc_session.h"

#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>

#include <stdexcept>

#include "harness.h"

namespace orvantis::test {

namespace {

// Runs the tests' own SQL over ODBC and turns failing return codes into exceptions. A session has
// the driver registry written first, then allocates its environment and connection and connects.
// Execute splits its text and gives each part a statement handle of its own, while Query runs its
// text whole and returns the rows as text. Results of statements and transaction calls pass
// through Check, which adds the diagnostic records of the handle concerned.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::string text;
  SQLCHAR state[6], message[1024];
  SQLINTEGER native;
  SQLSMALLINT length;
  // Diagnostic records count from 1, and asking past the last one returns SQL_NO_DATA, which ends
  // the loop.
  for (SQLSMALLINT i = 1; SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message,
                                        &length) == SQL_SUCCESS;
       ++i) {
    text +=
        std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message) + "\n";
  }
  return text;
}

void Check(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle, const std::string& what) {
  // SQL_NO_DATA is no failure here: ODBC 3 returns it for an UPDATE or DELETE that touches no row.
  if (SQL_SUCCEEDED(result) || result == SQL_NO_DATA) return;
  throw std::runtime_error("test ODBC: " + what + ": " + Diagnostics(type, handle));
}

// Frees the handle also when Check throws; by then the diagnostics have been read from it. It must
// not outlive its session's connection.
class Statement {
 public:
  explicit Statement(SQLHDBC connection) { SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle_); }
  ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle_); }
  SQLHSTMT get() const { return handle_; }

 private:
  SQLHSTMT handle_ = SQL_NULL_HANDLE;
};

// Splits at ';' that ends a line or the text, so that statements with ';'
// inside (a trigger's body) can stand on one line.
std::vector<std::string> Statements(const std::string& sql) {
  std::vector<std::string> statements;
  std::string::size_type start = 0;
  for (std::string::size_type at = sql.find(';'); at != std::string::npos;
       at = sql.find(';', at + 1)) {
    // With "a; b;\nc" the first ';' is followed by a space and stays inside; the second ends a
    // line, so the parts are "a; b" and "\nc".
    if (at + 1 < sql.size() && sql[at + 1] != '\n') continue;
    statements.push_back(sql.substr(start, at - start));
    start = at + 1;
  }
  // The rest after the last split is blank when the text ends with ';', and the loop below drops
  // it, since a blank statement should not reach the driver.
  statements.push_back(sql.substr(start));
  std::vector<std::string> kept;
  for (const std::string& s : statements) {
    if (s.find_first_not_of(" \n\t") != std::string::npos) kept.push_back(s);
  }
  return kept;
}

}  // namespace

std::string OdbcDriverFolder() {
  static const TempDir folder;
  // The initialiser runs once per process, so later calls only return the folder. Setting
  // ODBCSYSINI makes unixODBC look there for both files.
  static const bool written = [] {
    const TempDir* dir = &folder;
    WriteFile(*dir / "odbcinst.ini",
              std::string("[") + kSqliteDriver +
                  "]\nDriver = " ORVANTIS_ODBC_DRIVER_DIR "/libsqlite3odbc.so\n\n[" +
                  kPostgresqlDriver + "]\nDriver = " ORVANTIS_ODBC_DRIVER_DIR "/psqlodbcw.so\n\n[" +
                  kMariadbDriver + "]\nDriver = " ORVANTIS_ODBC_DRIVER_DIR "/libmaodbc.so\n\n[" +
                  kTestDriver + "]\nDriver = " ORVANTIS_ODBC_TEST_DRIVER "\n");
    WriteFile(*dir / "odbc.ini", "");
    setenv("ODBCSYSINI", dir->path().c_str(), 1);
    return true;
  }();
  (void)written;
  return folder.path();
}

OdbcSession::OdbcSession(const std::string& connection) {
  // Must come before the connection is made, or the driver names would be looked up in the
  // system's own odbcinst.ini.
  OdbcDriverFolder();
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_);
  // ODBC refuses to allocate a connection handle until the environment has its version.
  SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_);
  SQLRETURN result = SQLDriverConnect(
      connection_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection.c_str())),
      SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(result)) {
    // The message has to be read before the handle is freed. Both handles are freed here because
    // the destructor does not run for an object whose constructor throws.
    std::string why = Diagnostics(SQL_HANDLE_DBC, connection_);
    SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    SQLFreeHandle(SQL_HANDLE_ENV, environment_);
    throw std::runtime_error("test ODBC connection: " + why);
  }
}

OdbcSession::~OdbcSession() {
  // ODBC wants this order: a connection handle can be freed only once disconnected, and an
  // environment only once its connections are freed.
  SQLDisconnect(connection_);
  SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

void OdbcSession::Execute(const std::string& sql) {
  for (const std::string& statement_text : Statements(sql)) {
    Statement statement(connection_);
    Check(SQLExecDirect(statement.get(),
                        reinterpret_cast<SQLCHAR*>(const_cast<char*>(statement_text.c_str())),
                        SQL_NTS),
          SQL_HANDLE_STMT, statement.get(), statement_text);
  }
}

// No statement is sent: with autocommit off, the next one opens the transaction. The mode stays
// off after Commit or RollBack, so later statements need an end of their own too.
void OdbcSession::Begin() {
  Check(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
        SQL_HANDLE_DBC, connection_, "autocommit off");
}

void OdbcSession::Commit() {
  Check(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_COMMIT), SQL_HANDLE_DBC, connection_, "commit");
}

void OdbcSession::RollBack() {
  Check(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK), SQL_HANDLE_DBC, connection_,
        "rollback");
}

std::string OdbcSession::Query(const std::string& sql) {
  Statement statement(connection_);
  Check(SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                      SQL_NTS),
        SQL_HANDLE_STMT, statement.get(), sql);
  SQLSMALLINT columns = 0;
  SQLNumResultCols(statement.get(), &columns);
  std::string rows;
  while (SQL_SUCCEEDED(SQLFetch(statement.get()))) {
    for (SQLUSMALLINT column = 1; column <= columns; ++column) {
      // One SQLGetData call is made per column, so a row takes at most 4095 characters of a value,
      // plus the terminating null.
      char value[4096];
      SQLLEN length = 0;
      SQLGetData(statement.get(), column, SQL_C_CHAR, value, sizeof value, &length);
      if (column > 1) rows += '|';
      // For NULL only `length` is set and the buffer holds nothing to read, so it is tested first.
      // A row of 7 and NULL becomes "7|NULL".
      rows.append(length == SQL_NULL_DATA ? "NULL" : value);
    }
    rows += "\n";
  }
  return rows;
}

}  // namespace orvantis::test
