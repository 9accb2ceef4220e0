// SPDX-License-Identifier: MIT
// The open table of a PostgreSQL data source. The first record is read without
// a lock or a transaction; only an empty table is written, as a retried write
// (store/retried_write.h) in a serializable transaction. Runs that start
// together on an empty table collide with SQLSTATE 40001 or 40P01.

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/exception.h"
#include "store/postgresql/postgresql_result.h"
#include "store/postgresql/postgresql_table.h"
#include "store/read_back.h"
#include "store/retried_write.h"

namespace orvantis::postgresql {

namespace {

constexpr Oid kByteaOid = 17;

// The commit of the first record is durable even where the server or the role
// relaxed it; set only where the server has the setting.
constexpr const char* kDurableCommit =
    "SELECT CASE WHEN current_setting('synchronous_commit', true) IS NOT NULL "
    "THEN set_config('synchronous_commit', 'on', true) END";

std::uint32_t BigEndian32(const char* bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return ntohl(value);
}

class PostgresqlCursor : public RetriedWriteCursor {
 public:
  PostgresqlCursor(PGconn* connection, TableShape shape)
      : connection_(connection),
        shape_(std::move(shape)),
        select_(FirstRecordQuery(connection_, shape_)) {}

  // A record read ahead holds the value of the first field, the table's one
  // bytea field: the only value that a read fetches.
  void Open(std::optional<ReadAhead> first_record) {
    if (!first_record) return ReadFirstRecord();
    has_record_ = first_record->has_record;
    values_.assign(shape_.fields.size(), FieldValue{});
    if (has_record_ && !values_.empty()) values_[0] = first_record->first;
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

 private:
  ResultHandle Step(const std::string& sql, const std::vector<Parameter>& parameters = {},
                    Format format = Format::kText);
  void ReadFirstRecord();
  void TakeFirstRecord(const PGresult* result);

  PGconn* connection_;
  TableShape shape_;
  std::string select_;
  bool has_record_ = false;
  std::vector<FieldValue> values_;
};

ResultHandle PostgresqlCursor::Step(const std::string& sql,
                                    const std::vector<Parameter>& parameters, Format format) {
  ResultHandle result = Run(connection_, sql, parameters, format);
  if (Succeeded(result.get())) return result;
  std::string state = SqlState(result.get());
  std::string message = ErrorText(result.get(), connection_);
  if (state == "40001" || state == "40P01") throw WriteConflict(message);
  if (state == "25006") throw EDatabaseError("Cannot modify a read-only dataset");
  throw EDBEngineError(message);
}

void PostgresqlCursor::ReadFirstRecord() {
  ResultHandle result = Step(select_, {}, Format::kBinary);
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

// Begins the write and looks again. False, with nothing held, when a record is
// there by now.
bool PostgresqlCursor::StartWrite() {
  Step("BEGIN ISOLATION LEVEL SERIALIZABLE");
  Step(kDurableCommit);
  ReadFirstRecord();
  if (!has_record_) return true;
  RollBack();
  return false;
}

void PostgresqlCursor::Insert(const NewRecord& record) {
  const auto& [field, guid] = record;
  std::string bytes(reinterpret_cast<const char*>(guid.data()), guid.size());
  Step("INSERT INTO " + shape_.quoted_name + " (" +
           QuoteIdentifier(connection_, shape_.fields.at(field).name) + ") VALUES ($1)",
       {{bytes, kByteaOid, true}});
}

void PostgresqlCursor::FinishWrite(const NewRecord& record) {
  // In the same transaction: a rule, a trigger or a policy can make the insert
  // keep something else, or nothing, or hide what it kept. Only what reads
  // back as written is committed; anything else is rolled back.
  ReadFirstRecord();
  const auto& [field, guid] = record;
  std::string why =
      ReadBackMismatch(has_record_, values_.at(field), guid, shape_.fields.at(field).name);
  if (!why.empty()) throw NotKeptFailure(shape_.quoted_name, why);
  ResultHandle result = Step("COMMIT");
  // A transaction that failed earlier answers COMMIT with ROLLBACK.
  if (std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0) {
    throw EDBEngineError("The database server rolled the new record back");
  }
}

void PostgresqlCursor::RollBack() {
  if (PQtransactionStatus(connection_) == PQTRANS_IDLE) return;
  Run(connection_, "ROLLBACK");
}

void PostgresqlCursor::Close() {
  ForgetWrite();
  PGTransactionStatusType status = PQtransactionStatus(connection_);
  if (status != PQTRANS_INTRANS && status != PQTRANS_INERROR) return;
  ResultHandle result = Run(connection_, "ROLLBACK");
  if (!Succeeded(result.get())) throw EDBEngineError(ErrorText(result.get(), connection_));
}

}  // namespace

std::unique_ptr<Cursor> OpenTable(PGconn* connection, TableShape shape,
                                  std::optional<ReadAhead> first_record) {
  auto cursor = std::make_unique<PostgresqlCursor>(connection, std::move(shape));
  cursor->Open(std::move(first_record));
  return cursor;
}

}  // namespace orvantis::postgresql
