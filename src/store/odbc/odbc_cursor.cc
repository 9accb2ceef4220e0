// SPDX-License-Identifier: MIT
// The open table of an ODBC data source. The first record is read in the
// driver's autocommit mode; only an empty table is written, as a retried write
// (store/retried_write.h): the whole write at the commit, in one transaction,
// serializable where the driver offers it, else at the strongest level that it
// offers; set for that transaction alone where the database's SQL can (a
// pooler hands the session on to other clients). A serialization failure, a
// deadlock, a key that refuses a second record and a cluster's refusal of the
// commit are collisions, tried again within the run's deadline. A wait for
// another session's lock ends before the deadline, and the commit's wait for
// synchronous standbys too (store/odbc/odbc_commit.h). A transaction that
// cannot be rolled back is never left to autocommit (switching it on commits
// what is open): the connection is closed instead, so that the server drops
// it. A session that the server ended or that was lost (a cluster changing
// hands) is a failure that passes: the write starts again on a new connection,
// and looks first, so that a commit whose outcome is unknown is found stored.

#include <optional>

#include "store/guid_table.h"
#include "store/odbc/odbc_cluster.h"
#include "store/odbc/odbc_commit.h"
#include "store/odbc/odbc_lock_wait.h"
#include "store/odbc/odbc_privileges.h"
#include "store/odbc/odbc_statement_timeout.h"
#include "store/odbc/odbc_table.h"
#include "store/odbc/odbc_time_left.h"
#include "store/read_back.h"
#include "store/read_only_refusal.h"
#include "store/retried_write.h"
#include "store/server/confirmation.h"
#include "store/server/run_deadline.h"

namespace orvantis::odbc {

namespace {

bool ShowsTruncation(const Statement& statement) {
  for (const Diagnostic& diagnostic : ReadDiagnostics(SQL_HANDLE_STMT, statement.get())) {
    if (diagnostic.state == "01004") return true;
  }
  return false;
}

class OdbcCursor : public RetriedWriteCursor {
 public:
  OdbcCursor(Link& link, const Dialect& dialect, const Deadline& deadline, TableShape shape,
             std::function<void()> reconnect)
      : RetriedWriteCursor(deadline),
        link_(link),
        reconnect_(std::move(reconnect)),
        dialect_(dialect),
        shape_(std::move(shape)),
        lock_wait_(link, dialect.session_lock_wait) {
    for (std::size_t i = 0; i < shape_.fields.size() && !data_; ++i) {
      if (SameName(shape_.fields[i].name, std::string(kGuidField)) &&
          IsBinaryType(shape_.types[i])) {
        data_ = i;
      }
    }
    select_ = FirstRecordQuery();
  }

  // A record found is confirmed before the layer reads it.
  void Open() {
    ReadFirstRecord();
    if (has_record_) ConfirmKept();
  }

  const std::vector<FieldDef>& Fields() const override { return shape_.fields; }
  bool IsEmpty() override { return !has_record_; }
  FieldValue Read(std::size_t field) override { return values_.at(field); }
  bool ReadOnly() const override { return dialect_.read_only; }
  std::optional<std::string> WriteRefusal() const override {
    return InsertRefusal(link_, dialect_, shape_);
  }
  void Close() override;

 protected:
  bool StartWrite() override;
  void Insert(const NewRecord& record) override;
  void FinishWrite(const NewRecord& record) override;
  void RollBack() override;
  bool RunAttempt(const std::function<bool()>& attempt) override;

 private:
  std::string FirstRecordQuery() const;
  void ReadFirstRecord();
  void ConfirmKept();
  FieldValue ReadData(Statement& statement);
  void SetIsolation();
  void EndWrite();
  // Drops the write's transaction: with a ROLLBACK while the deadline leaves
  // time for one; past it, or where the driver cannot roll back, by closing
  // the connection, which makes the server drop it. What went wrong, "" when
  // nothing did.
  std::string RollBackOrDisconnect();
  // A ROLLBACK within the deadline; false where it failed or the deadline
  // came first.
  bool RolledBack();
  void RefuseLostLink() const;
  std::string LockHeldMessage() const;

  Link& link_;
  std::function<void()> reconnect_;
  const Dialect& dialect_;
  TableShape shape_;
  std::optional<std::size_t> data_;  // the one field that is fetched
  std::string select_;
  bool has_record_ = false;
  std::vector<FieldValue> values_;
  bool writing_ = false;
  std::string lost_;           // why the connection was closed; "" while it is usable
  bool session_lost_ = false;  // the server ended the session, or it was lost
  SessionLockWait lock_wait_;
};

// `format` with its "%s" filled by `column`; `column` alone where the format
// is "".
std::string Applied(const std::string& format, const std::string& column) {
  std::string applied = format;
  std::string::size_type slot = applied.find("%s");
  return slot == std::string::npos ? column : applied.replace(slot, 2, column);
}

// Only the field Data travels, after its length where the database can tell
// it, and only as much of it as tells a GUID from a longer value where the
// database can cut it: a driver may fetch a whole value even when less is
// asked for. Primary-key order where there is a key, else the first record as
// stored; only that record where the database can say so.
std::string OdbcCursor::FirstRecordQuery() const {
  std::string columns = "1";
  if (data_) {
    std::string column = QuoteName(dialect_, shape_.fields[*data_].name);
    columns = Applied(dialect_.head, column);
    if (!dialect_.octet_length.empty()) {
      columns = Applied(dialect_.octet_length, column) + ", " + columns;
    }
  }
  return dialect_.causal_read + "SELECT " + columns + " FROM " + shape_.quoted_name +
         shape_.order_by + dialect_.first_only;
}

void OdbcCursor::ReadFirstRecord() {
  Statement statement(link_);
  // One row is enough; a driver that cannot limit the rows still gives the
  // first one first.
  SQLSetStmtAttr(statement.get(), SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(1), 0);
  statement.Execute(select_);
  has_record_ = statement.Fetch();
  values_.assign(shape_.fields.size(), FieldValue{});
  if (has_record_ && data_) values_[*data_] = ReadData(statement);
  statement.Close();
}

// At most 16 bytes are read; a value of another length, or one whose length
// the driver cannot tell, is a wrong length.
FieldValue OdbcCursor::ReadData(Statement& statement) {
  FieldValue value;
  SQLUSMALLINT column = 1;
  if (!dialect_.octet_length.empty()) {
    std::optional<std::int64_t> length = statement.Integer(1);
    if (!length) return value;
    value.blank = false;
    value.length = static_cast<std::size_t>(*length);
    if (value.length != value.head.size()) return value;
    column = 2;
  }
  SQLLEN indicator = 0;
  SQLRETURN result = SQLGetData(statement.get(), column, SQL_C_BINARY, value.head.data(),
                                static_cast<SQLLEN>(value.head.size()), &indicator);
  statement.Check(result);
  if (indicator == SQL_NULL_DATA) return FieldValue{};
  value.blank = false;
  bool truncated = result == SQL_SUCCESS_WITH_INFO && ShowsTruncation(statement);
  if (indicator == SQL_NO_TOTAL || (truncated && indicator <= 16)) {
    value.unsuitable_kind = "longer";
  } else {
    value.length = static_cast<std::size_t>(indicator);
  }
  return value;
}

// Begins the write and looks again. False, with nothing held, when a record is
// there by now.
bool OdbcCursor::StartWrite() {
  if (!dialect_.has_transactions) {
    throw EDBEngineError(
        "The ODBC driver of this data source has no transactions, so the first "
        "record cannot be stored safely");
  }
  if (session_lost_) {
    reconnect_();  // a failure to reach the server again ends the attempt
    session_lost_ = false;
    lost_.clear();
  }
  RefuseLostLink();
  if (dialect_.multi_primary && !HasOneRecordKey(link_, shape_.name)) {
    throw EDBEngineError(
        KeylessTableRefusal(dialect_, shape_.quoted_name, !shape_.order_by.empty()));
  }
  if (dialect_.transaction_isolation.empty() && dialect_.isolation != 0) {
    link_.SetAttribute(SQL_ATTR_TXN_ISOLATION, dialect_.isolation);
  }
  // Before the transaction: MariaDB's level for the next transaction is set
  // right before it.
  lock_wait_.Limit(LockWait(deadline()));
  link_.SetAttribute(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
  writing_ = true;
  if (!dialect_.transaction_isolation.empty()) {
    Statement(link_).Execute(dialect_.transaction_isolation);
  }
  std::string::size_type slot = dialect_.write_lock.find("%s");
  if (slot != std::string::npos) {
    std::string lock = dialect_.write_lock;
    Statement(link_).Execute(lock.replace(slot, 2, shape_.quoted_name));
  }
  if (!dialect_.write_settings.empty()) {
    Statement(link_).ExecuteWithText(dialect_.write_settings,
                                     std::to_string(LockWait(deadline()).count()));
  }
  ReadFirstRecord();
  if (!has_record_) return true;
  RollBack();
  ConfirmKept();  // another run's record, shown once confirmed
  return false;
}

void OdbcCursor::Insert(const NewRecord& record) {
  const auto& [field, guid] = record;
  Statement statement(link_);
  statement.ExecuteWithBytes("INSERT INTO " + shape_.quoted_name + " (" +
                                 QuoteName(dialect_, shape_.fields.at(field).name) + ") VALUES (?)",
                             shape_.types.at(field), guid.data(), guid.size());
}

// The new record must read back as the first record, holding the fresh GUID,
// before it is committed: anything else (a trigger, a default order that puts
// another record first, a driver that changed the bytes) would show another
// GUID on every later run.
void OdbcCursor::FinishWrite(const NewRecord& record) {
  const auto& [field, guid] = record;
  ReadFirstRecord();
  std::string why =
      ReadBackMismatch(has_record_, values_.at(field), guid, shape_.fields.at(field).name);
  if (!why.empty()) {
    RollBack();
    throw NotKeptFailure(shape_.quoted_name, why);
  }
  CommitConfirmed(link_, dialect_, deadline());
  EndWrite();
}

// The failure that made the write stop is the one reported: this never throws.
// A lost session has nothing left to roll back: the server dropped it.
void OdbcCursor::RollBack() {
  if (session_lost_) writing_ = false;
  if (writing_) RollBackOrDisconnect();
  lock_wait_.Restore();
}

std::string OdbcCursor::RollBackOrDisconnect() {
  writing_ = false;
  std::string failure;
  if (!deadline().Passed() && !link_.abandoned()) {
    if (RolledBack()) {
      // Nothing is open now: a driver that cannot switch back commits nothing,
      // and the next write switches autocommit off again.
      try {
        link_.SetAttribute(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
      } catch (const Exception&) {
        // The next write finds the connection gone.
      }
      return "";
    }
    // A rollback left at the deadline has no diagnostics to read yet.
    if (!link_.abandoned()) {
      failure = "The ODBC driver could not roll the first write back: " +
                DiagnosticText(ReadDiagnostics(SQL_HANDLE_DBC, link_.get()));
    }
  }
  lost_ = failure.empty()
              ? "The connection was closed at the run's deadline of " + deadline().LimitText()
              : failure;
  if (std::optional<std::vector<Diagnostic>> kept = link_.Disconnect()) {
    failure += (failure.empty() ? "The ODBC driver could not close the connection: "
                                : "\nNor could it close the connection: ") +
               DiagnosticText(*kept);
    lost_ = failure;
  }
  return failure;
}

bool OdbcCursor::RolledBack() {
  try {
    return SQL_SUCCEEDED(
        link_.Call([link = link_.get()] { return SQLEndTran(SQL_HANDLE_DBC, link, SQL_ROLLBACK); },
                   "the rollback of the first write"));
  } catch (const EWaitEnded&) {
    return false;
  }
}

// The table's name as the server quotes it, as the server names it in its own
// messages.
std::string OdbcCursor::LockHeldMessage() const {
  return LockHeld(QuoteName(dialect_, shape_.name), deadline());
}

void OdbcCursor::RefuseLostLink() const {
  if (!lost_.empty()) throw EDBEngineError(lost_);
}

void OdbcCursor::ConfirmKept() {
  if (dialect_.confirm_mark.empty()) return;
  link_.SetAttribute(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
  writing_ = true;
  try {
    Statement(link_).Execute(dialect_.confirm_mark);
    CommitConfirmed(link_, dialect_, deadline(), kStoredRecord);
  } catch (...) {
    RollBack();
    throw;
  }
  EndWrite();
}

void OdbcCursor::EndWrite() {
  writing_ = false;
  link_.SetAttribute(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
  lock_wait_.Restore();
}

// The driver's failures that the write acts on, as the layer's own.
bool OdbcCursor::RunAttempt(const std::function<bool()>& attempt) {
  try {
    return attempt();
  } catch (const Failure& failure) {
    if (IsWriteConflict(failure.Diagnostics())) {
      throw WriteConflict(failure.Message());
    }
    if (IsSessionLost(failure.Diagnostics())) {
      session_lost_ = true;
      throw PassingFailure(failure.Message());
    }
    if (IsLockWaitEnded(failure.Diagnostics())) throw EWaitEnded(LockHeldMessage());
    if (IsReadOnlyRefusal(failure.Diagnostics())) {
      throw ReadOnlyRefusal();
    }
    FailNamingTimeOut(link_, dialect_, failure);
  }
}

void OdbcCursor::Close() {
  ForgetWrite();
  if (!writing_) return;
  std::string failure = RollBackOrDisconnect();
  lock_wait_.Restore();
  if (!failure.empty()) throw EDBEngineError(failure);
}

}  // namespace

std::unique_ptr<Cursor> OpenTable(Link& link, const Dialect& dialect, const Deadline& deadline,
                                  TableShape shape, std::function<void()> reconnect) {
  auto cursor =
      std::make_unique<OdbcCursor>(link, dialect, deadline, std::move(shape), std::move(reconnect));
  cursor->Open();
  return cursor;
}

}  // namespace orvantis::odbc
