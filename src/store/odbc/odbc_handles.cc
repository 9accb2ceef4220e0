// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_handles.h"

#include <algorithm>

#include "store/odbc/odbc_time_left.h"

namespace orvantis::odbc {

namespace {

// Owns the ODBC environment, connection and statement handles, and turns failed return codes into
// exceptions that carry the driver's diagnostics. Executing, fetching and ending a transaction go
// through BoundedCall, which uses the link's call thread when there is a deadline. A Statement
// takes over the link's call thread and deadline when it is made, so both see a call that was left
// behind. From then on no statement can be allocated on that link, and the destructors abandon
// their handles.
SQLHANDLE Allocate(SQLSMALLINT type, SQLHANDLE parent) {
  SQLHANDLE handle = SQL_NULL_HANDLE;
  SQLRETURN result = SQLAllocHandle(type, parent, &handle);
  if (SQL_SUCCEEDED(result)) return handle;
  if (parent == SQL_NULL_HANDLE) {
    throw EDBEngineError("Cannot start the ODBC driver manager");
  }
  // The diagnostics of a failed allocation are on the parent: the environment for a connection,
  // the connection for a statement.
  Check(result, type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC, parent);
  throw EDBEngineError("The ODBC driver manager is out of memory");
}

// The leading word of `sql`, for what a statement waits for.
std::string StatementWhat(const std::string& sql) {
  std::string::size_type start = sql.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return "a statement";
  std::string::size_type end = sql.find_first_of(" \t\r\n;", start);
  // For "  SELECT a", start is 2 and end is 8, which gives "a SELECT statement"; a lone "COMMIT"
  // has no end and is taken whole.
  return "a " + sql.substr(start, end == std::string::npos ? end : end - start) + " statement";
}

SQLRETURN BoundedCall(CallThread& calls, const Deadline* deadline, std::function<SQLRETURN()> call,
                      const std::string& what) {
  // Without a deadline the call runs on the caller's own thread and may wait as long as the driver
  // does.
  if (deadline == nullptr) return call();
  return calls.Run(std::move(call), *deadline, what);
}

// A parameter's value and its length, which the driver reads while the
// statement runs: owned by the statement's call, so that a call left at the
// deadline reads nothing of the caller's.
struct BoundValue {
  std::vector<unsigned char> bytes;
  SQLLEN length;
};

// A byte more, zero: an empty value still has a buffer, and a text ends as C's.
std::shared_ptr<BoundValue> Bound(const void* data, std::size_t size) {
  // Three bytes get a buffer of four while the length stays 3, so the added zero is not part of
  // the value sent.
  auto bound = std::make_shared<BoundValue>(
      BoundValue{std::vector<unsigned char>(size + 1, 0), static_cast<SQLLEN>(size)});
  std::copy_n(static_cast<const unsigned char*>(data), size, bound->bytes.begin());
  return bound;
}

}  // namespace

// SQL_NO_DATA passes, since ODBC 3 also returns it for an UPDATE or DELETE that touches no row; a
// caller to whom it matters must test for it first. An invalid handle has no diagnostics to read.
void Check(SQLRETURN result, SQLSMALLINT handle_type, SQLHANDLE handle) {
  if (SQL_SUCCEEDED(result) || result == SQL_NO_DATA) return;
  if (result == SQL_INVALID_HANDLE) throw EDBEngineError("ODBC: invalid handle");
  throw Failure(ReadDiagnostics(handle_type, handle));
}

Environment::Environment() : handle_(Allocate(SQL_HANDLE_ENV, SQL_NULL_HANDLE)) {
  // The version has to be set before a connection is allocated, or the driver manager refuses that
  // allocation.
  Check(SQLSetEnvAttr(get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_HANDLE_ENV, get());
}

Link::Link(const Environment& environment) : handle_(Allocate(SQL_HANDLE_DBC, environment.get())) {}

Link::~Link() {
  // The call left behind may still be using the connection, so it is neither disconnected nor
  // freed here.
  if (calls_ && calls_->abandoned()) {
    handle_.Abandon();
    return;
  }
  // Runs before the handle member is destroyed: ODBC does not free a connection handle that is
  // still connected.
  if (connected_ && get() != SQL_NULL_HANDLE) SQLDisconnect(get());
}

SQLRETURN Link::Call(std::function<SQLRETURN()> call, const std::string& what) const {
  return BoundedCall(*calls_, call_deadline_, std::move(call), what);
}

void Link::SetAttribute(SQLINTEGER attribute, SQLULEN value) {
  // Some drivers send a setting to the server at once (MariaDB's autocommit).
  SQLRETURN result = Call(
      [link = get(), attribute, value] {
        // The lambda holds copies of the handle and the value, because a call left at the deadline
        // can outlast this function.
        return SQLSetConnectAttr(link, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
      },
      "a change of the session's settings");
  Check(result, SQL_HANDLE_DBC, get());
}

// A failed query gives "", the same as an empty answer, so callers read both as the driver having
// none.
std::string Link::InfoText(SQLUSMALLINT type) const {
  char text[512] = {};
  SQLSMALLINT length = 0;
  SQLRETURN result = SQLGetInfo(get(), type, text, sizeof text, &length);
  return SQL_SUCCEEDED(result) ? std::string(text) : std::string();
}

// A failure gives 0, a mask without bits, so a feature that the driver cannot report counts as
// missing.
SQLUINTEGER Link::InfoMask(SQLUSMALLINT type) const {
  SQLUINTEGER value = 0;
  return SQL_SUCCEEDED(SQLGetInfo(get(), type, &value, sizeof value, nullptr)) ? value : 0;
}

// For the information types that are 16 bits wide; the driver writes just that many. On failure
// SQL_TXN_CAPABLE reads as 0, which is SQL_TC_NONE.
SQLUSMALLINT Link::InfoShort(SQLUSMALLINT type) const {
  SQLUSMALLINT value = 0;
  return SQL_SUCCEEDED(SQLGetInfo(get(), type, &value, sizeof value, nullptr)) ? value : 0;
}

std::string Link::CurrentCatalog() const {
  char text[512] = {};
  SQLINTEGER length = 0;
  SQLRETURN result = SQLGetConnectAttr(get(), SQL_ATTR_CURRENT_CATALOG, text, sizeof text, &length);
  return SQL_SUCCEEDED(result) ? std::string(text) : std::string();
}

void Link::EndTransaction(SQLSMALLINT completion, const std::string& what) {
  SQLRETURN result = Call(
      [link = get(), completion] { return SQLEndTran(SQL_HANDLE_DBC, link, completion); }, what);
  Check(result, SQL_HANDLE_DBC, get());
}

// Gives nothing when the link is closed, was not connected or was abandoned. A refusal, as with a
// transaction still open, gives the diagnostics and leaves connected_ set, so the destructor tries
// again.
std::optional<std::vector<Diagnostic>> Link::Disconnect() {
  if (!connected_ || abandoned()) return std::nullopt;
  if (SQL_SUCCEEDED(SQLDisconnect(get()))) {
    connected_ = false;
    return std::nullopt;
  }
  return ReadDiagnostics(SQL_HANDLE_DBC, get());
}

// A link that was left at the deadline takes no statement: the driver would
// wait for the call that holds it.
SQLHSTMT Statement::Allocated(const Link& link) {
  if (link.abandoned()) {
    throw EWaitEnded(NotAnswered("the last call on the connection", *link.call_deadline_));
  }
  return Allocate(SQL_HANDLE_STMT, link.get());
}

Statement::Statement(const Link& link)
    : handle_(Allocated(link)), calls_(link.calls_), call_deadline_(link.call_deadline_) {
  // The time left is read once, when the statement is made, not each time it runs.
  if (const Deadline* deadline = link.statement_deadline()) {
    // A driver without query time-outs says so, and the statement runs as it
    // would have.
    SQLSetStmtAttr(get(), SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(TimeoutSeconds(deadline->Left())), 0);
  }
}

Statement::~Statement() {
  // Freeing the statement could collide with the call that still runs on it.
  if (calls_ && calls_->abandoned()) handle_.Abandon();
}

SQLRETURN Statement::Call(std::function<SQLRETURN()> call, const std::string& what) const {
  return BoundedCall(*calls_, call_deadline_, std::move(call), what);
}

void Statement::SetAttribute(SQLINTEGER attribute, SQLULEN value) {
  Check(SQLSetStmtAttr(get(), attribute, reinterpret_cast<SQLPOINTER>(value), 0));
}

void Statement::Execute(const std::string& sql) { ExecuteKeeping(sql, nullptr); }

// The call holds the text and `bound` until it returns.
void Statement::ExecuteKeeping(const std::string& sql, std::shared_ptr<const void> bound) {
  Check(Call(
      [statement = get(), sql, bound = std::move(bound)] {
        return SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                             SQL_NTS);
      },
      StatementWhat(sql)));
}

void Statement::ExecuteWithParameter(const std::string& sql, SQLSMALLINT c_type,
                                     SQLSMALLINT sql_type, const void* data, std::size_t size) {
  std::shared_ptr<BoundValue> bound = Bound(data, size);
  // Binds marker 1 alone, so the SQL takes a single "?". The driver keeps both addresses and reads
  // them during execution, which is why the length lives beside the bytes.
  Check(SQLBindParameter(get(), 1, SQL_PARAM_INPUT, c_type, sql_type, size, 0, bound->bytes.data(),
                         bound->length, &bound->length));
  ExecuteKeeping(sql, bound);
  // Drops the driver's pointers before `bound` goes away, so a later run of this statement does
  // not read freed memory.
  Check(SQLFreeStmt(get(), SQL_RESET_PARAMS));
}

void Statement::ExecuteWithBytes(const std::string& sql, SQLSMALLINT sql_type,
                                 const std::uint8_t* bytes, std::size_t size) {
  ExecuteWithParameter(sql, SQL_C_BINARY, sql_type, bytes, size);
}

void Statement::ExecuteWithText(const std::string& sql, const std::string& text) {
  ExecuteWithParameter(sql, SQL_C_CHAR, SQL_VARCHAR, text.data(), text.size());
}

bool Statement::Fetch() {
  SQLRETURN result =
      Call([statement = get()] { return SQLFetch(statement); }, "the rows of a query");
  // Tested before Check, which lets SQL_NO_DATA through: the end of the rows would otherwise count
  // as a row.
  if (result == SQL_NO_DATA) return false;
  Check(result);
  return true;
}

// SQL_CLOSE drops the pending rows so that the statement can run again, and succeeds even when no
// cursor is open.
void Statement::Close() { Check(SQLFreeStmt(get(), SQL_CLOSE)); }

// Reads the column piece by piece until the driver reports no truncation: 600 characters arrive as
// 255, 255 and 90, since each piece ends with a zero. NULL gives nullopt, an empty text "".
std::optional<std::string> Statement::Text(SQLUSMALLINT column) {
  std::string text;
  char part[256];
  for (;;) {
    SQLLEN length = 0;
    SQLRETURN result = SQLGetData(get(), column, SQL_C_CHAR, part, sizeof part, &length);
    if (result == SQL_NO_DATA) break;
    Check(result);
    if (length == SQL_NULL_DATA) return std::nullopt;
    bool whole = result == SQL_SUCCESS;
    // On a truncated piece, length tells what was left before the read, or that the total is
    // unknown, so the terminating zero marks the piece's end instead.
    text += whole ? std::string(part, static_cast<std::size_t>(length)) : std::string(part);
    if (whole) break;
  }
  return text;
}

std::optional<std::int64_t> Statement::Integer(SQLUSMALLINT column) {
  SQLBIGINT value = 0;
  SQLLEN length = 0;
  Check(SQLGetData(get(), column, SQL_C_SBIGINT, &value, sizeof value, &length));
  // The indicator alone tells NULL from a stored 0, as value starts at 0.
  if (length == SQL_NULL_DATA) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace orvantis::odbc
