// SPDX-License-Identifier: MIT
// Handles of the ODBC API that release themselves, and the calls that the
// engine makes on them with their failures turned into the driver's own
// messages. Only the plain ODBC 3 functions are used (no ...A or ...W names),
// which every driver manager exports, Wine's odbc32 among them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/exception.h"
#include "store/deadline.h"
#include "store/odbc/odbc_api.h"
#include "store/odbc/odbc_call_thread.h"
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
  // Lets the handle go unfreed: a call that was left at the deadline may
  // still use it.
  void Abandon() { handle_ = SQL_NULL_HANDLE; }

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
// (rolling back what is not committed: that is the drivers' rule), unless a
// call on it was left at the deadline: then it is left to the process's end.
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
  // Every call that waits for the server, on the link and on its statements,
  // ends by `deadline`, which must outlive the link (odbc_call_thread.h).
  void BoundCallsBy(const Deadline& deadline) { call_deadline_ = &deadline; }
  // Runs `call`, within the deadline where one bounds the link's calls;
  // `what` names what it waits for, for the failure at the deadline. `call`
  // must own what the driver uses through it (odbc_call_thread.h): its
  // handles and arguments captured by value.
  SQLRETURN Call(std::function<SQLRETURN()> call, const std::string& what) const;
  // A call was left at the deadline: nothing may use the link any more.
  bool abandoned() const { return calls_->abandoned(); }

  void SetAttribute(SQLINTEGER attribute, SQLULEN value);
  // SQLGetInfo of a text, a 32-bit mask or a 16-bit value.
  std::string InfoText(SQLUSMALLINT type) const;
  SQLUINTEGER InfoMask(SQLUSMALLINT type) const;
  SQLUSMALLINT InfoShort(SQLUSMALLINT type) const;
  // The connection's current catalog, or "" when the driver has none.
  std::string CurrentCatalog() const;
  // Ends the transaction; SQL_COMMIT or SQL_ROLLBACK. `what` names it for
  // the failure at the deadline.
  void EndTransaction(SQLSMALLINT completion, const std::string& what);
  // Closes the connection without ending its transaction, so that the server
  // drops what the transaction holds. What the driver said when it would not
  // close it: the connection then stays open, unused, until the process ends.
  std::optional<std::vector<Diagnostic>> Disconnect();

 private:
  friend class Statement;

  Handle<SQL_HANDLE_DBC> handle_;
  bool connected_ = false;
  const Deadline* statement_deadline_ = nullptr;
  const Deadline* call_deadline_ = nullptr;
  std::shared_ptr<CallThread> calls_ = std::make_shared<CallThread>();
};

// A statement. Columns are read in order, each once, after Fetch(). It
// takes the link's query time-out, if any.
class Statement {
 public:
  explicit Statement(const Link& link);
  Statement(Statement&&) = default;
  ~Statement();
  SQLHSTMT get() const { return handle_.get(); }
  // Runs `call` of this statement (a catalog function) as the link runs its
  // calls, owning what it uses as they do.
  SQLRETURN Call(std::function<SQLRETURN()> call, const std::string& what) const;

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
  static SQLHSTMT Allocated(const Link& link);
  // Runs `sql`, its call holding `bound` (a bound parameter) until it returns.
  void ExecuteKeeping(const std::string& sql, std::shared_ptr<const void> bound);
  void ExecuteWithParameter(const std::string& sql, SQLSMALLINT c_type, SQLSMALLINT sql_type,
                            const void* data, std::size_t size);

  Handle<SQL_HANDLE_STMT> handle_;
  std::shared_ptr<CallThread> calls_;  // the link's
  const Deadline* call_deadline_;
};

}  // namespace orvantis::odbc
