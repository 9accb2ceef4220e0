// SPDX-License-Identifier: MIT
// Handles of the ODBC API that release themselves, and the calls that the
// engine makes on them with their failures turned into the driver's own
// messages. Only the plain ODBC 3 functions are used (no ...A or ...W names),
// which every driver manager exports, Wine's odbc32 among them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/exception.h"
#include "store/deadline.h"
#include "store/odbc/odbc_api.h"
#include "store/odbc/odbc_diagnostics.h"

namespace orvantis::odbc {

// A failed call, with what the driver said about it; its message is the
// driver's text.
class Failure : public EDBEngineError {
 public:
  explicit Failure(std::vector<Diagnostic> diagnostics)
      : EDBEngineError(DiagnosticText(diagnostics)), diagnostics_(std::move(diagnostics)) {}
  const std::vector<Diagnostic>& Diagnostics() const { return diagnostics_; }

 private:
  std::vector<Diagnostic> diagnostics_;
};

// One handle of `Type`, freed when it goes.
template <SQLSMALLINT Type>
class Handle {
 public:
  Handle() = default;
  explicit Handle(SQLHANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = SQL_NULL_HANDLE; }
  Handle& operator=(Handle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(Type, handle_);
  }
  SQLHANDLE get() const { return handle_; }

 private:
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// Fails with the driver's diagnostics of `handle` unless `result` succeeded.
void Check(SQLRETURN result, SQLSMALLINT handle_type, SQLHANDLE handle);

// The ODBC 3 environment of the driver manager.
class Environment {
 public:
  Environment();
  SQLHENV get() const { return handle_.get(); }

 private:
  Handle<SQL_HANDLE_ENV> handle_;
};

// A connection handle; connected by odbc_login.h. Disconnects when it goes
// (rolling back what is not committed: that is the drivers' rule).
class Link {
 public:
  explicit Link(const Environment& environment);
  Link(Link&&) = default;
  Link& operator=(Link&&) = default;
  ~Link();
  SQLHDBC get() const { return handle_.get(); }
  void MarkConnected() { connected_ = true; }
  // Every statement made on the link from now on takes what is left of
  // `deadline`, which must outlive the link, as its query time-out.
  void LimitStatementsTo(const Deadline& deadline) { statement_deadline_ = &deadline; }
  const Deadline* statement_deadline() const { return statement_deadline_; }

  void SetAttribute(SQLINTEGER attribute, SQLULEN value);
  // SQLGetInfo of a text, a 32-bit mask or a 16-bit value.
  std::string InfoText(SQLUSMALLINT type) const;
  SQLUINTEGER InfoMask(SQLUSMALLINT type) const;
  SQLUSMALLINT InfoShort(SQLUSMALLINT type) const;
  // The connection's current catalog, or "" when the driver has none.
  std::string CurrentCatalog() const;
  // Ends the transaction; SQL_COMMIT or SQL_ROLLBACK.
  void EndTransaction(SQLSMALLINT completion);
  // Closes the connection without ending its transaction, so that the server
  // drops what the transaction holds. What the driver said when it would not
  // close it: the connection then stays open, unused, until the process ends.
  std::optional<std::vector<Diagnostic>> Disconnect();

 private:
  Handle<SQL_HANDLE_DBC> handle_;
  bool connected_ = false;
  const Deadline* statement_deadline_ = nullptr;
};

// A statement. Columns are read in order, each once, after Fetch(). It
// takes the link's query time-out, if any.
class Statement {
 public:
  explicit Statement(const Link& link);
  SQLHSTMT get() const { return handle_.get(); }

  void SetAttribute(SQLINTEGER attribute, SQLULEN value);
  void Execute(const std::string& sql);
  // Runs `sql` with one binary parameter of `sql_type`.
  void ExecuteWithBytes(const std::string& sql, SQLSMALLINT sql_type, const std::uint8_t* bytes,
                        std::size_t size);
  // Runs `sql` with one text parameter.
  void ExecuteWithText(const std::string& sql, const std::string& text);
  bool Fetch();
  // Closes the open result, if any.
  void Close();
  std::optional<std::string> Text(SQLUSMALLINT column);
  std::optional<std::int64_t> Integer(SQLUSMALLINT column);
  void Check(SQLRETURN result) const { odbc::Check(result, SQL_HANDLE_STMT, get()); }

 private:
  Handle<SQL_HANDLE_STMT> handle_;
};

}  // namespace orvantis::odbc
