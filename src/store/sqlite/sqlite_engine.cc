// SPDX-License-Identifier: MIT
#include "store/sqlite/sqlite_engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "runtime/exception.h"
#include "store/deadline.h"
#include "store/file_lock_wait.h"
#include "store/file_system.h"
#include "store/guid_table.h"
#include "store/read_back.h"
#include "store/read_only_refusal.h"
#include "store/sqlite/field_values.h"

namespace orvantis::sqlite {

namespace {

std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string TableNameOf(const std::string& path) {
  // The system's separators: '\' as well on Windows.
  std::string file = FileNamePart(path);
  return TableStem(file);
}

// A statement still running at the run's deadline is ended: a view over an
// endless query must not keep the run waiting without a word.
constexpr int kProgressEvery = 1000;  // virtual machine steps between looks at the clock

bool IsReadOnlyError(int code) { return (code & 0xFF) == SQLITE_READONLY; }

// A key that refused the new record: another writer's record holds it. Under
// the write lock that the write takes first, only a writer that ignored the
// lock (a file system whose locks do not reach every machine) gets there.
bool IsKeyRefusal(int code) {
  return code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE;
}

// The run's deadline as the statements see it: looked at by SQLite's
// progress handler, which ends a statement once it has passed, and by its
// busy handler, which asks for another program's lock again until then.
struct StatementDeadline {
  explicit StatementDeadline(const Deadline& run) : run(run) {}
  const Deadline& run;
  bool passed = false;     // a statement was ended by it
  bool lock_held = false;  // a lock was waited for until it came
  std::optional<FileLockWait> lock_wait;
};

extern "C" int EndPastDeadline(void* data) {
  auto* deadline = static_cast<StatementDeadline*>(data);
  if (deadline->run.Passed()) deadline->passed = true;
  return deadline->passed ? 1 : 0;
}

// SQLite's busy handler: `count` is 0 at the first refusal of each wait.
extern "C" int WaitWhileLocked(void* data, int count) {
  auto* deadline = static_cast<StatementDeadline*>(data);
  if (count == 0 || !deadline->lock_wait) deadline->lock_wait.emplace(deadline->run);
  if (deadline->lock_wait->Pause()) return 1;
  deadline->lock_held = true;
  return 0;
}

struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using PreparedStatement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

class SqliteCursor : public Cursor {
 public:
  SqliteCursor(std::string path, const EngineServices& services)
      : path_(std::move(path)),
        table_(TableNameOf(path_)),
        deadline_(services.deadline.value_or(kTableFileDeadline)),
        statements_(deadline_) {
    deadline_.TellWaitsTo(services.prompts, "table file " + path_);
  }
  ~SqliteCursor() override { Release(); }

  void Open();

  const std::vector<FieldDef>& Fields() const override { return fields_; }
  bool IsEmpty() override { return !has_record_; }
  FieldValue Read(std::size_t field) override;
  bool ReadOnly() const override { return sqlite3_db_readonly(db_, "main") == 1; }
  bool BeginAppendIfEmpty() override;
  void Append(std::size_t field, const Binary16& guid) override;
  bool Commit() override;
  void Close() override;

 private:
  [[noreturn]] void Fail(const std::string& doing, int code);
  // After each call that may have waited for a lock: the wait is over.
  void WaitDone() { statements_.lock_wait.reset(); }
  PreparedStatement Prepare(const std::string& sql, const std::string& doing = "read");
  int Step(sqlite3_stmt* statement);
  void Execute(const std::string& sql, const std::string& doing);
  void ReadFieldNames();
  void OrderByKey();
  bool Describe();
  std::string FirstRecordSql(const std::string& columns) const;
  void ReadFirstRecord();
  void TakeFirstRecord(sqlite3_stmt* read, int code, FieldValue (*value_of)(sqlite3_stmt*, int));
  bool ShowWinner();
  void Release();

  std::string path_;
  std::string table_;
  sqlite3* db_ = nullptr;
  // What a write needs of each field (required, read-only) is described only
  // when the table is empty at the open: a record is added only to a table
  // found empty, and a table that holds one is read with one statement.
  std::vector<FieldDef> fields_;
  bool described_ = false;
  std::string order_by_;
  PreparedStatement first_;   // the first record's values in the default order
  PreparedStatement digest_;  // its fields' digests, once a value was too long to read
  bool has_record_ = false;
  std::vector<FieldValue> values_;  // of the first record
  bool in_write_ = false;
  std::optional<std::pair<std::size_t, Binary16>> appended_;
  std::string refused_by_key_;  // the engine's message when a key refused the insert
  Deadline deadline_;           // of the whole run on the table, from its open
  StatementDeadline statements_;
};

void SqliteCursor::Fail(const std::string& doing, int code) {
  if (statements_.passed) {
    throw EWaitEnded("Cannot " + doing + " table " + path_ + ": the " + doing +
                     " did not finish within the run's deadline of " + deadline_.LimitText());
  }
  if (statements_.lock_held && (code & 0xFF) == SQLITE_BUSY) {
    throw LockedPastDeadline(path_, deadline_);
  }
  // A journal or a WAL index that cannot be dealt with is no read-only table:
  // the table is not even read.
  if (code == SQLITE_READONLY_ROLLBACK) {
    throw EDBEngineError("Table " + path_ +
                         " needs recovery: a write to it was interrupted, and its journal cannot "
                         "be rolled back where the table or its folder cannot be written");
  }
  if (IsReadOnlyError(code) && doing != "write") {
    throw EDBEngineError("Cannot read table " + path_ +
                         ": its WAL index cannot be created where its folder cannot be written");
  }
  if (IsReadOnlyError(code)) throw ReadOnlyRefusal();
  std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  // A lock that SQLite refuses without waiting (to break a deadlock between
  // two writers).
  if ((code & 0xFF) == SQLITE_BUSY)
    throw EWaitEnded("Cannot " + doing + " table " + path_ + ": " + why);
  throw EDBEngineError("Cannot " + doing + " table " + path_ + ": " + why);
}

PreparedStatement SqliteCursor::Prepare(const std::string& sql, const std::string& doing) {
  sqlite3_stmt* statement = nullptr;
  int code =
      sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  WaitDone();
  if (code != SQLITE_OK) Fail(doing, code);
  return PreparedStatement(statement);
}

int SqliteCursor::Step(sqlite3_stmt* statement) {
  int code = sqlite3_step(statement);
  WaitDone();
  return code;
}

void SqliteCursor::Execute(const std::string& sql, const std::string& doing) {
  int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  WaitDone();
  if (code != SQLITE_OK) Fail(doing, code);
}

// A run on a table that holds its record costs one statement and its one read
// transaction, besides the schema's load: the read of the whole first record
// names the fields, the loaded schema tells the key, and the read answers both
// whether there is a record and what it holds.
void SqliteCursor::Open() {
  // Read-write without the create flag: a file removed since it was found is
  // not made anew. SQLite falls back to reading only by itself when the file
  // cannot be written; sqlite3_db_readonly() then tells. The program's file
  // names are UTF-8 on Windows too, the form that SQLite's open takes.
  int code =
      sqlite3_open_v2(path_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  if (code != SQLITE_OK) Fail("open", code);
  // The file is another program's: its schema may hold triggers and views
  // written to harm whoever opens it. They may not call functions with side
  // effects, nor may anything write to the file's structure directly.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // Another program's lock is asked for again until the run's deadline, and
  // no statement runs past it.
  sqlite3_busy_handler(db_, WaitWhileLocked, &statements_);
  sqlite3_progress_handler(db_, kProgressEvery, EndPastDeadline, &statements_);
  ReadFieldNames();
  OrderByKey();
  ReadFirstRecord();
  if (!has_record_ && !described_) Describe();
}

std::string SqliteCursor::FirstRecordSql(const std::string& columns) const {
  return "SELECT " + columns + " FROM " + QuoteIdentifier(table_) + order_by_ + " LIMIT 1";
}

// The fields as the read of the whole first record names them: hidden
// columns left out, generated ones in. Preparing it loads the schema, so that
// its failures are the open's.
void SqliteCursor::ReadFieldNames() {
  std::string sql = FirstRecordSql("*");
  sqlite3_stmt* statement = nullptr;
  int code =
      sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  WaitDone();
  first_.reset(statement);
  if (code == SQLITE_ERROR) {
    // No such table, or one that cannot be queried (a view over a missing
    // table): its description tells which.
    std::string why = sqlite3_errmsg(db_);
    if (Describe()) throw EDBEngineError("Cannot read table " + path_ + ": " + why);
  }
  if (code != SQLITE_OK) Fail("open", code);
  for (int i = 0; i < sqlite3_column_count(first_.get()); ++i) {
    FieldDef field;
    field.name = sqlite3_column_name(first_.get(), i);
    fields_.push_back(field);
  }
  if (fields_.empty()) {
    throw EDBEngineError("Table file " + path_ + " holds no table named " + table_);
  }
}

// The default order is primary-key order where there is a primary key, else
// storage order. The schema tells which fields are in the key; only a key of
// several fields needs its description for their order. A view has no key.
void SqliteCursor::OrderByKey() {
  std::vector<const FieldDef*> key;
  for (const FieldDef& field : fields_) {
    int in_key = 0;
    if (sqlite3_table_column_metadata(db_, "main", table_.c_str(), field.name.c_str(), nullptr,
                                      nullptr, nullptr, &in_key, nullptr) != SQLITE_OK) {
      return;
    }
    if (in_key != 0) key.push_back(&field);
  }
  if (key.size() > 1) {
    Describe();
  } else if (key.size() == 1) {
    order_by_ = " ORDER BY " + QuoteIdentifier(key[0]->name);
  }
  if (!order_by_.empty()) first_ = Prepare(FirstRecordSql("*"));
}

// The fields' facts for a write, and the key's order: the table's own
// description. False when there is no table or view of that name.
bool SqliteCursor::Describe() {
  PreparedStatement info = Prepare(
      "SELECT name, \"notnull\", dflt_value IS NULL, pk, hidden, "
      "upper(type) = 'INTEGER' FROM pragma_table_xinfo(?1)");
  sqlite3_bind_text(info.get(), 1, table_.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::pair<int, std::string>> key;
  bool integer_key = false, found = false;
  int code;
  while ((code = Step(info.get())) == SQLITE_ROW) {
    found = true;
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
    int pk = sqlite3_column_int(info.get(), 3);
    int hidden = sqlite3_column_int(info.get(), 4);
    if (pk > 0) {
      key.emplace_back(pk, name);
      integer_key = sqlite3_column_int(info.get(), 5) != 0;
    }
    for (FieldDef& field : fields_) {
      if (field.name != name) continue;
      field.read_only = hidden == 2 || hidden == 3;  // generated columns
      field.required = sqlite3_column_int(info.get(), 1) != 0 &&
                       sqlite3_column_int(info.get(), 2) != 0 && !field.read_only;
    }
  }
  if (code != SQLITE_DONE) Fail("read", code);
  if (!found) throw EDBEngineError("Table file " + path_ + " holds no table named " + table_);
  described_ = true;
  // An INTEGER PRIMARY KEY is the row id: SQLite fills it in itself.
  if (key.size() == 1 && integer_key) {
    for (FieldDef& field : fields_) {
      if (field.name == key[0].second) field.required = false;
    }
  }
  std::sort(key.begin(), key.end());
  order_by_.clear();
  for (const auto& [position, name] : key) {
    order_by_ += (order_by_.empty() ? " ORDER BY " : ", ") + QuoteIdentifier(name);
  }
  return true;
}

// Whether there is a first record in the default order, and what a GUID
// needs of each of its fields. The values themselves are read while they are
// short; a table that holds a longer one is read, from then on, through the
// fields' digests. A read ends at once, so that no lock is held while the run
// goes on.
void SqliteCursor::ReadFirstRecord() {
  if (!digest_) {
    int longest = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kShortValue);
    int code = Step(first_.get());
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, longest);
    if (code != SQLITE_TOOBIG) return TakeFirstRecord(first_.get(), code, FieldValueOfColumn);
    sqlite3_reset(first_.get());
    std::string columns;
    for (const FieldDef& field : fields_) {
      columns += (columns.empty() ? "" : ", ") + FieldDigestSql(QuoteIdentifier(field.name));
    }
    digest_ = Prepare(FirstRecordSql(columns));
  }
  TakeFirstRecord(digest_.get(), Step(digest_.get()), FieldValueOfDigest);
}

void SqliteCursor::TakeFirstRecord(sqlite3_stmt* read, int code,
                                   FieldValue (*value_of)(sqlite3_stmt*, int)) {
  if (code != SQLITE_ROW && code != SQLITE_DONE) {
    sqlite3_reset(read);
    Fail("read", code);
  }
  has_record_ = code == SQLITE_ROW;
  values_.assign(fields_.size(), FieldValue{});
  for (std::size_t i = 0; has_record_ && i < fields_.size(); ++i) {
    values_[i] = value_of(read, static_cast<int>(i));
  }
  sqlite3_reset(read);
}

FieldValue SqliteCursor::Read(std::size_t field) { return values_.at(field); }

bool SqliteCursor::BeginAppendIfEmpty() {
  // A commit is durable. Set here, not at the open: on a run that only reads,
  // the setting would cost a statement of its own.
  Execute("PRAGMA synchronous=FULL", "write");
  // The empty test and the insert happen under one write lock, so that runs
  // that start together on an empty table store one record.
  Execute("BEGIN IMMEDIATE", "write");
  in_write_ = true;
  ReadFirstRecord();
  if (has_record_) {
    in_write_ = false;
    Execute("ROLLBACK", "write");
    return false;
  }
  return true;
}

void SqliteCursor::Append(std::size_t field, const Binary16& guid) {
  PreparedStatement insert = Prepare("INSERT INTO " + QuoteIdentifier(table_) + " (" +
                                         QuoteIdentifier(fields_.at(field).name) + ") VALUES (?1)",
                                     "write");
  sqlite3_bind_blob(insert.get(), 1, guid.data(), static_cast<int>(guid.size()), SQLITE_TRANSIENT);
  int code = Step(insert.get());
  if (IsKeyRefusal(code)) {
    // Lost to another writer: its record is looked for at the commit.
    refused_by_key_ = sqlite3_errmsg(db_);
    insert.reset();
    in_write_ = false;
    Execute("ROLLBACK", "write");
  } else if (code != SQLITE_DONE) {
    Fail("write", code);
  }
  appended_ = std::make_pair(field, guid);
}

bool SqliteCursor::Commit() {
  if (!appended_) throw EDBEngineError("No record was appended to commit");
  if (!refused_by_key_.empty()) return ShowWinner();
  // Under the same write lock: what the table shows now is what it keeps. A
  // mismatch leaves the write to Close(), which rolls it back.
  ReadFirstRecord();
  const auto& [field, guid] = *appended_;
  std::string why = ReadBackMismatch(has_record_, Read(field), guid, fields_[field].name);
  if (!why.empty()) throw NotKeptFailure(path_, why);
  Execute("COMMIT", "write");
  in_write_ = false;
  appended_.reset();
  return true;  // the write lock was held since the empty test
}

// After a key refused the insert: the record that holds the key is the
// current record, and nothing of this write is stored. A key that refuses the
// only record (the table is still empty) is a plain failure.
bool SqliteCursor::ShowWinner() {
  std::string why = std::move(refused_by_key_);
  refused_by_key_.clear();
  appended_.reset();
  ReadFirstRecord();
  if (!has_record_) throw EDBEngineError("Cannot write table " + path_ + ": " + why);
  return false;
}

void SqliteCursor::Close() {
  if (db_ == nullptr) return;
  if (in_write_) {
    in_write_ = false;
    // The rollback runs even past the deadline: it ends the write.
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    int code = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK && sqlite3_get_autocommit(db_) == 0) {
      Release();
      throw EDBEngineError("Cannot close table " + path_ + ": " + sqlite3_errstr(code));
    }
  }
  first_.reset();
  digest_.reset();
  int code = sqlite3_close(db_);
  db_ = nullptr;
  if (code != SQLITE_OK) {
    throw EDBEngineError("Cannot close table " + path_ + ": " + sqlite3_errstr(code));
  }
}

void SqliteCursor::Release() {
  first_.reset();
  digest_.reset();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

}  // namespace

std::unique_ptr<Cursor> OpenSqliteTable(const std::string& path, const EngineServices& services) {
  auto cursor = std::make_unique<SqliteCursor>(path, services);
  cursor->Open();
  return cursor;
}

}  // namespace orvantis::sqlite
