// SPDX-License-Identifier: MIT
// The open table of a PostgreSQL data source. The first record is read without
// a lock or a write transaction; only an empty table is written, as a retried
// write (store/retried_write.h) in a serializable transaction that looks again
// before it inserts. Runs that start together on an empty table collide with
// SQLSTATE 40001 or 40P01, or with 23505 where a key allows one record.

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "runtime/exception.h"
#include "store/postgresql/postgresql_answer.h"
#include "store/postgresql/postgresql_other_sessions.h"
#include "store/postgresql/postgresql_pipeline.h"
#include "store/postgresql/postgresql_result.h"
#include "store/postgresql/postgresql_table.h"
#include "store/read_back.h"
#include "store/read_only_refusal.h"
#include "store/retried_write.h"
#include "store/retry.h"
#include "store/server/confirmation.h"
#include "store/server/postgresql_sql.h"
#include "store/server/postgresql_states.h"
#include "store/server/run_deadline.h"
#include "store/server/server_text.h"

namespace orvantis::postgresql {

namespace {

std::uint32_t BigEndian32(const char* bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return ntohl(value);
}

constexpr const char* kSerializationFailure = "40001";

class DemotedServer : public PassingFailure {
 public:
  using PassingFailure::PassingFailure;
};

// A commit that the server released without a synchronous standby's
// confirmation, or a primary that names none where the run must have them:
// the cluster's configuration or its primary may be changing hands.
class StandbysMissing : public PassingFailure {
 public:
  using PassingFailure::PassingFailure;
};

// A serialization failure on a primary with synchronous standbys, where
// another run's first write waits for them: every attempt meets it until
// the standbys confirm that write, and these are the last words at the
// deadline.
std::string ConflictWords(PGconn* connection, const TableShape& shape, const Deadline& deadline,
                          const std::string& state, const std::string& message) {
  if (!shape.synchronous_standbys || state != kSerializationFailure ||
      !CommitAwaitsStandbys(connection, deadline)) {
    return message;
  }
  return "Another run's first write is still waiting for its synchronous standbys: " + message;
}

// The server's failures, as the layer knows them.
ResultHandle Checked(ResultHandle result, PGconn* connection, const TableShape& shape,
                     const Deadline& deadline) {
  if (Succeeded(result.get())) return result;
  std::string message = ErrorText(result.get(), connection);
  switch (PostgresqlMeaning(SqlState(result.get()), message)) {
    // A serialization failure, a deadlock, or a key that refuses a second
    // record (at the insert, or at the commit where the key is deferred):
    // another run's transaction won.
    case FailureMeaning::kWriteConflict:
      throw WriteConflict(
          ConflictWords(connection, shape, deadline, SqlState(result.get()), message));
    // The table was described as writable: a server that now refuses the
    // write as read-only was made a standby since (a cluster changing hands),
    // and the write goes on to the new primary.
    case FailureMeaning::kReadOnly:
      throw DemotedServer(ReadOnlyRefusal().Message());
    case FailureMeaning::kLockWaitEnded:
      throw EWaitEnded(LockHeld(shape.quoted_name, deadline,
                                LockHolder(connection, deadline, shape.quoted_name)));
    default:
      FailWith(result.get(), connection);
  }
}

// The first record's write, from the look before the insert to the commit.
// Outcomes:
//  - stored (true): committed, and confirmed by the synchronous standbys that
//    the commit waits for (still named by the primary when the commit
//    returns, and where the role may see it, flushed past the commit);
//  - another run's record shown (false): found when the write looks again, or
//    after a lost race (a serialization failure, a deadlock, a key's refusal
//    of a second record), which rolls back, pauses and looks again;
//  - a failure: the record read back is not the one written; the commit was
//    not confirmed as replicated (a wait for the synchronous standbys that
//    someone cancelled, or that this run cancelled at its deadline; a commit
//    released because the primary stopped naming its standbys, which passes
//    and is looked at again); another
//    session's lock held past the deadline; a run on a standby that reached no
//    primary.
// A run whose session is on a standby sends the write on to the primary
// first, and looks there.
// A session that the server ended or that was lost (a failover) is opened
// again on the primary, and the write starts again; where the COMMIT was sent,
// its outcome is unknown, and the write looks first.
// The WAL position of the confirmation's mark, where it made one.
std::string MarkPosition(const PGresult* mark) {
  if (mark == nullptr || PQntuples(mark) != 1 || PQnfields(mark) < 2 || PQgetisnull(mark, 0, 1)) {
    return "";
  }
  return PQgetvalue(mark, 0, 1);
}

class PostgresqlCursor : public RetriedWriteCursor {
 public:
  PostgresqlCursor(PGconn* connection, const Deadline& deadline, std::string table_name,
                   TableShape shape, OpenPrimary open_primary, StandbysExpected& expected)
      : RetriedWriteCursor(deadline),
        connection_(connection),
        table_name_(std::move(table_name)),
        shape_(std::move(shape)),
        select_(FirstRecordQuery(connection_, shape_)),
        open_primary_(std::move(open_primary)),
        expected_(expected) {}

  // A record read ahead holds the value of the first field, the table's one
  // bytea field: the only value that a read fetches.
  // A record found is confirmed before the layer reads it.
  void Open(std::optional<ReadAhead> first_record) {
    if (!first_record) {
      ReadFirstRecord();
    } else {
      has_record_ = first_record->has_record;
      values_.assign(shape_.fields.size(), FieldValue{});
      if (has_record_ && !values_.empty()) values_[0] = first_record->first;
    }
    if (has_record_ && MustConfirm()) ConfirmKept();
  }

  const std::vector<FieldDef>& Fields() const override { return shape_.fields; }
  bool IsEmpty() override { return !has_record_; }
  FieldValue Read(std::size_t field) override { return values_.at(field); }
  bool ReadOnly() const override { return shape_.read_only; }
  void Close() override;

 protected:
  bool StartWrite() override;
  void Insert(const NewRecord& record) override;
  void FinishWrite(const NewRecord& record) override;
  void RollBack() override;
  bool RunAttempt(const std::function<bool()>& attempt) override;

 private:
  void ToWritableSession();
  void SendOnToPrimary();
  void Reopen();
  void Redescribe();
  void ConfirmKept();
  void Begin();
  void KeepOnlyWhatWasWritten(const NewRecord& record);
  // `before_commit`: a WAL position of the transaction's, where known.
  void CommitConfirmed(std::string_view record = kNewRecord, const std::string& before_commit = "");
  bool MustConfirm();
  void CheckStandbys(std::string_view record, const std::string& before_commit);

  ResultHandle Step(const std::string& sql, const std::vector<Parameter>& parameters = {},
                    Format format = Format::kText) {
    return Checked(Run(connection_, deadline(), sql, parameters, format), connection_, shape_,
                   deadline());
  }
  void ReadFirstRecord();
  void TakeFirstRecord(const PGresult* result);

  PGconn* connection_;
  std::string table_name_;
  TableShape shape_;
  std::string select_;
  OpenPrimary open_primary_;
  ConnectionHandle primary_;  // the session that a standby's write was sent on to
  bool has_record_ = false;
  bool demoted_ = false;  // the server refused the write as a standby does
  StandbysExpected& expected_;
  std::vector<FieldValue> values_;
};

// Begins the write on a session that takes it, and looks again: another run
// that stored first has its record shown, once confirmed.
bool PostgresqlCursor::StartWrite() {
  ToWritableSession();
  Begin();
  ReadFirstRecord();
  if (!has_record_) return true;
  if (MustConfirm()) {
    ResultHandle mark = Step(ConfirmMark());
    CommitConfirmed(kStoredRecord, MarkPosition(mark.get()));
  } else {
    RollBack();
  }
  return false;
}

// Only what reads back as written is committed; the commit fails when it is
// not replicated, or not by the deadline.
void PostgresqlCursor::FinishWrite(const NewRecord& record) {
  KeepOnlyWhatWasWritten(record);
  CommitConfirmed();
}

void PostgresqlCursor::ToWritableSession() {
  if (shape_.in_recovery) {
    SendOnToPrimary();  // fails when no primary is reached
  } else if (!Usable(connection_) || demoted_) {
    demoted_ = false;
    Reopen();
  }
}

bool PostgresqlCursor::RunAttempt(const std::function<bool()>& attempt) {
  try {
    return attempt();
  } catch (const DemotedServer&) {
    demoted_ = true;
    throw;
  }
}

// A standby takes no writes: the same data source is reached again with a
// read-write session, and the table described there.
void PostgresqlCursor::SendOnToPrimary() {
  try {
    primary_ = open_primary_();
  } catch (const EDatabaseError& failure) {
    throw EDBEngineError(
        "The table " + shape_.quoted_name +
        " is empty on the standby server, and no primary server was reached: " + failure.Message());
  }
  connection_ = primary_.get();
  Redescribe();
}

// A new session on the primary, after the last one was lost.
void PostgresqlCursor::Reopen() {
  primary_ = open_primary_();
  connection_ = primary_.get();
  Redescribe();
}

void PostgresqlCursor::Redescribe() {
  TableShape shape = DescribeTable(connection_, deadline(), table_name_);
  if (!shape.present) {
    throw EDBEngineError("relation \"" + ServerTableName(table_name_) +
                         "\" does not exist on the primary server");
  }
  if (shape.read_only) throw ReadOnlyRefusal();
  shape_ = std::move(shape);
  select_ = FirstRecordQuery(connection_, shape_);
}

// Once the run has found a primary with synchronous standbys (or where its
// data source requires them), it trusts none without: a later session's
// primary that names none may be a node whose standbys were taken from it.
bool PostgresqlCursor::MustConfirm() {
  if (shape_.synchronous_standbys) expected_.found = true;
  return expected_.found || expected_.required;
}

void PostgresqlCursor::ConfirmKept() {
  std::vector<ResultHandle> results =
      RunTogether(connection_, deadline(), {{"BEGIN", {}}, {ConfirmMark(), {}}});
  for (ResultHandle& result : results) Checked(std::move(result), connection_, shape_, deadline());
  CommitConfirmed(kStoredRecord, MarkPosition(results[1].get()));
}

void PostgresqlCursor::Begin() {
  Step("BEGIN ISOLATION LEVEL SERIALIZABLE");
  Step(WriteSettings("$1"), {{std::to_string(LockWait(deadline()).count())}});
}

void PostgresqlCursor::Insert(const NewRecord& record) {
  const auto& [field, guid] = record;
  std::string bytes(reinterpret_cast<const char*>(guid.data()), guid.size());
  Step("INSERT INTO " + shape_.quoted_name + " (" +
           QuoteIdentifier(connection_, shape_.fields.at(field).name) + ") VALUES ($1)",
       {{bytes, kByteaOid, true}});
}

// In the same transaction: a rule, a trigger or a policy can make the insert
// keep something else, or nothing, or hide what it kept. Only what reads back
// as written is committed.
void PostgresqlCursor::KeepOnlyWhatWasWritten(const NewRecord& record) {
  ReadFirstRecord();
  const auto& [field, guid] = record;
  std::string why =
      ReadBackMismatch(has_record_, values_.at(field), guid, shape_.fields.at(field).name);
  if (!why.empty()) throw NotKeptFailure(shape_.quoted_name, why);
}

// The commit, with the server's warnings read and the wait for synchronous
// standbys bounded: a standby that is down or stopped would hold the run for
// ever, and neither a role's statement_timeout nor anything else of the
// server's ends that wait. The server answers a cancelled wait with a
// successful COMMIT and a warning; the record is then on this server only, and
// a failover could lose it: not a success. The wait is cancelled in time for
// the server's answer to come by the deadline; a server that does not answer
// even then leaves the connection busy, and it is closed unread.
// Where the run must have synchronous standbys, the COMMIT goes with the
// statements that tell whether they confirmed it, in the same round trip
// (store/server/postgresql_sql.h): what is asked before it answers at once,
// and the wait is the COMMIT's.
void PostgresqlCursor::CommitConfirmed(std::string_view record, const std::string& before_commit) {
  const auto until = deadline().Before(CancelReserve(deadline()));
  // A confirmation tried again with no time left for its wait would only be
  // cancelled at once: the failure that made the run try again is reported.
  if (record == kStoredRecord && deadline().Now() >= until) {
    throw DeadlinePassed(NotConfirmed(record, deadline(), ""));
  }
  Warnings warnings(connection_);
  const bool checked = MustConfirm();
  const int version = PQserverVersion(connection_);
  // The COMMIT first: libpq tells that the answer is pending only for the
  // first statement of a pipeline.
  std::optional<PipelineMode> pipeline;
  if (checked) {
    pipeline.emplace(connection_);
    Send(connection_, {"COMMIT", {}});
    Send(connection_, {StandbysAfterCommitQuery(version), {}});
    if (PQpipelineSync(connection_) != 1) FailWithConnection(connection_);
  } else if (PQsendQuery(connection_, "COMMIT") != 1) {
    FailWithConnection(connection_);
  }
  const auto start = Deadline::Clock::now();
  WaitSaid said(deadline());
  bool waited_too_long = !AwaitAnswer(connection_, std::min(until, start + kWaitShownAfter));
  if (waited_too_long) {
    deadline().Waiting(ConfirmationWait(record), WaitedSince(start));
    waited_too_long = !AwaitAnswer(connection_, until);
  }
  if (waited_too_long) {
    CancelWithin(connection_, deadline().Left() / 2);
    if (!AwaitAnswer(connection_, deadline().at())) {
      throw DeadlinePassed(CommitNotAnswered(record, deadline()));
    }
  }
  ResultHandle result =
      Checked(checked ? ReceiveOne(connection_, deadline()) : LastResult(connection_), connection_,
              shape_, deadline());
  // A transaction that failed earlier answers COMMIT with ROLLBACK.
  if (std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0) {
    throw EDBEngineError("The database server rolled the new record back");
  }
  std::string why = warnings.text();
  if (waited_too_long) throw EWaitEnded(NotConfirmed(record, deadline(), why));
  if (!why.empty()) throw EDBEngineError(why);
  if (checked) CheckStandbys(record, before_commit);
  deadline().Trace([&] {
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline::Clock::now() - start);
    return "commit of " + std::string(record) + " confirmed after " + std::to_string(took.count()) +
           " ms, with every synchronous standby the server waits for (" + deadline().LeftText() +
           ")";
  });
}

// The answer after the COMMIT: a commit that the primary released while it
// named no synchronous standby, or that no synchronous standby has flushed, is
// not shown; the next attempt looks at the cluster again.
void PostgresqlCursor::CheckStandbys(std::string_view record, const std::string& before_commit) {
  ResultHandle result =
      Checked(ReceiveOne(connection_, deadline()), connection_, shape_, deadline());
  ReceiveSync(connection_, deadline());
  if (PQntuples(result.get()) != 1)
    throw EDBEngineError("The server did not describe its standbys");
  auto flag = [&](int column) {
    return !PQgetisnull(result.get(), 0, column) && *PQgetvalue(result.get(), 0, column) == 't';
  };
  StandbysAfterCommit answer{.in_recovery = flag(kInRecovery),
                             .still_named = flag(kStillNamed),
                             .may_read_positions = flag(kMayReadPositions),
                             .synchronous_flush = std::nullopt,
                             .before_commit = before_commit};
  if (!PQgetisnull(result.get(), 0, kSynchronousFlush)) {
    answer.synchronous_flush = PQgetvalue(result.get(), 0, kSynchronousFlush);
  }
  std::string why = UnconfirmedBecause(answer, record);
  if (!why.empty()) throw StandbysMissing(why);
}

// Drops the write after a failure, where the connection can still take it.
// A ROLLBACK that fails (the connection is lost, or the deadline came) leaves
// the failure that made the write stop as the one reported: the server rolls
// the transaction back when the connection closes.
void PostgresqlCursor::RollBack() {
  if (!Usable(connection_) || PQtransactionStatus(connection_) == PQTRANS_IDLE) return;
  try {
    Run(connection_, deadline(), "ROLLBACK");
  } catch (const Exception&) {
  }
}

void PostgresqlCursor::ReadFirstRecord() {
  if (PQtransactionStatus(connection_) == PQTRANS_INTRANS) {
    ResultHandle result = Step(select_, {}, Format::kBinary);
    return TakeFirstRecord(result.get());
  }
  // Outside the write: the setting and the read in one transaction.
  std::vector<ResultHandle> results =
      RunTogether(connection_, deadline(),
                  {{ScanFromStart(), {}, Format::kText}, {select_, {}, Format::kBinary}});
  Checked(std::move(results[0]), connection_, shape_, deadline());
  ResultHandle result = Checked(std::move(results[1]), connection_, shape_, deadline());
  TakeFirstRecord(result.get());
}

void PostgresqlCursor::TakeFirstRecord(const PGresult* result) {
  has_record_ = PQntuples(result) > 0;
  values_.assign(shape_.fields.size(), FieldValue{});
  if (!has_record_) return;
  int column = 0;
  for (std::size_t i = 0; i < shape_.fields.size(); ++i) {
    if (!shape_.is_bytes[i]) continue;
    FieldValue& value = values_[i];
    value.blank = PQgetisnull(result, 0, column) != 0;
    if (!value.blank && PQgetlength(result, 0, column) == 4) {
      value.length = BigEndian32(PQgetvalue(result, 0, column));
      std::size_t size = static_cast<std::size_t>(PQgetlength(result, 0, column + 1));
      std::memcpy(value.head.data(), PQgetvalue(result, 0, column + 1),
                  std::min(size, value.head.size()));
    }
    column += 2;
  }
}

// A connection that is busy or lost, or whose deadline has come, is left for
// its closing, which ends the transaction on the server.
void PostgresqlCursor::Close() {
  ForgetWrite();
  if (!Usable(connection_) || deadline().Passed()) return;
  PGTransactionStatusType status = PQtransactionStatus(connection_);
  if (status != PQTRANS_INTRANS && status != PQTRANS_INERROR) return;
  ResultHandle result = Run(connection_, deadline(), "ROLLBACK");
  if (!Succeeded(result.get())) throw EDBEngineError(ErrorText(result.get(), connection_));
}

}  // namespace

std::unique_ptr<Cursor> OpenTable(PGconn* connection, const Deadline& deadline,
                                  const std::string& table_name, TableShape shape,
                                  std::optional<ReadAhead> first_record, OpenPrimary open_primary,
                                  StandbysExpected& expected) {
  auto cursor = std::make_unique<PostgresqlCursor>(
      connection, deadline, table_name, std::move(shape), std::move(open_primary), expected);
  cursor->Open(std::move(first_record));
  return cursor;
}

}  // namespace orvantis::postgresql
