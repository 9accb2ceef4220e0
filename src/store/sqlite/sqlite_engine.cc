#include "store/sqlite/sqlite_engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/exception.h"

namespace orvantis::sqlite {

namespace {

// Long enough for any other run's first write to finish; a lock held longer
// than this is reported, not waited for forever.
constexpr int kBusyTimeoutMs = 30000;

std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string TableNameOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string::size_type dot = file.find('.');
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

bool IsReadOnlyError(int code) { return (code & 0xFF) == SQLITE_READONLY; }

struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

class SqliteCursor : public Cursor {
 public:
  SqliteCursor(std::string path) : path_(std::move(path)), table_(TableNameOf(path_)) {}
  ~SqliteCursor() override { Release(); }

  void Open();

  const std::vector<FieldDef>& Fields() const override { return fields_; }
  bool IsEmpty() override { return !has_record_; }
  FieldValue Read(std::size_t field) override { return values_.at(field); }
  bool ReadOnly() const override { return sqlite3_db_readonly(db_, "main") == 1; }
  bool BeginAppendIfEmpty() override;
  void Append(std::size_t field, const Binary16& guid) override;
  bool Commit() override;
  void Close() override;

 private:
  [[noreturn]] void Fail(const std::string& doing, int code);
  Statement Prepare(const std::string& sql);
  void Execute(const std::string& sql, const std::string& doing);
  void ReadColumns();
  void ReadFirstRecord();
  void Release();

  std::string path_;
  std::string table_;
  sqlite3* db_ = nullptr;
  std::vector<FieldDef> fields_;
  std::string order_by_;
  bool has_record_ = false;
  std::vector<FieldValue> values_;
  bool in_write_ = false;
};

void SqliteCursor::Fail(const std::string& doing, int code) {
  if (IsReadOnlyError(code)) throw EDatabaseError("Cannot modify a read-only dataset");
  std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  throw EDBEngineError("Cannot " + doing + " table " + path_ + ": " + why);
}

Statement SqliteCursor::Prepare(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  int code =
      sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  if (code != SQLITE_OK) Fail("read", code);
  return Statement(statement);
}

void SqliteCursor::Execute(const std::string& sql, const std::string& doing) {
  int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(doing, code);
}

void SqliteCursor::Open() {
  // Read-write without the create flag: a file removed since it was found is
  // not made anew. SQLite falls back to reading only by itself when the file
  // cannot be written; sqlite3_db_readonly() then tells.
  int code =
      sqlite3_open_v2(path_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  if (code != SQLITE_OK) Fail("open", code);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  Execute("PRAGMA synchronous=FULL", "open");  // a commit is durable
  ReadColumns();
  ReadFirstRecord();
}

void SqliteCursor::ReadColumns() {
  Statement info = Prepare(
      "SELECT name, \"notnull\", dflt_value IS NULL, pk, hidden, "
      "upper(type) = 'INTEGER' FROM pragma_table_xinfo(?1)");
  sqlite3_bind_text(info.get(), 1, table_.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::pair<int, std::string>> key;
  bool integer_key = false;
  int code;
  while ((code = sqlite3_step(info.get())) == SQLITE_ROW) {
    FieldDef field;
    field.name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
    int pk = sqlite3_column_int(info.get(), 3);
    int hidden = sqlite3_column_int(info.get(), 4);
    field.read_only = hidden == 2 || hidden == 3;  // generated columns
    field.required = sqlite3_column_int(info.get(), 1) != 0 &&
                     sqlite3_column_int(info.get(), 2) != 0 && !field.read_only;
    if (pk > 0) {
      key.emplace_back(pk, field.name);
      integer_key = sqlite3_column_int(info.get(), 5) != 0;
    }
    if (hidden != 1) fields_.push_back(field);
  }
  if (code != SQLITE_DONE) Fail("read", code);
  if (fields_.empty()) {
    throw EDBEngineError("Table file " + path_ + " holds no table named " + table_);
  }
  // An INTEGER PRIMARY KEY is the row id: SQLite fills it in itself.
  if (key.size() == 1 && integer_key) {
    for (FieldDef& field : fields_) {
      if (field.name == key[0].second) field.required = false;
    }
  }
  std::sort(key.begin(), key.end());
  for (const auto& [position, name] : key) {
    order_by_ += (order_by_.empty() ? " ORDER BY " : ", ") + QuoteIdentifier(name);
  }
}

// The first record in the default order: primary-key order where there is a
// primary key, else storage order. Of each field only its kind, its length and
// its first 16 bytes are fetched.
void SqliteCursor::ReadFirstRecord() {
  std::string sql = "SELECT 1";
  for (const FieldDef& field : fields_) {
    std::string column = QuoteIdentifier(field.name);
    sql += ", typeof(" + column + "), length(" + column + "), substr(" + column + ", 1, 16)";
  }
  sql += " FROM " + QuoteIdentifier(table_) + order_by_ + " LIMIT 1";
  Statement first = Prepare(sql);
  int code = sqlite3_step(first.get());
  if (code != SQLITE_ROW && code != SQLITE_DONE) Fail("read", code);
  has_record_ = code == SQLITE_ROW;
  values_.assign(fields_.size(), FieldValue{});
  if (!has_record_) return;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    int column = static_cast<int>(1 + 3 * i);
    std::string kind = reinterpret_cast<const char*>(sqlite3_column_text(first.get(), column));
    FieldValue& value = values_[i];
    value.blank = kind == "null";
    if (value.blank) continue;
    if (kind != "blob") {
      value.unsuitable_kind = kind;
      continue;
    }
    value.length = static_cast<std::size_t>(sqlite3_column_int64(first.get(), column + 1));
    const void* bytes = sqlite3_column_blob(first.get(), column + 2);
    int size = sqlite3_column_bytes(first.get(), column + 2);
    if (bytes != nullptr && size > 0) {
      std::memcpy(value.head.data(), bytes,
                  std::min<std::size_t>(static_cast<std::size_t>(size), value.head.size()));
    }
  }
}

bool SqliteCursor::BeginAppendIfEmpty() {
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
  Statement insert = Prepare("INSERT INTO " + QuoteIdentifier(table_) + " (" +
                             QuoteIdentifier(fields_.at(field).name) + ") VALUES (?1)");
  sqlite3_bind_blob(insert.get(), 1, guid.data(), static_cast<int>(guid.size()), SQLITE_TRANSIENT);
  int code = sqlite3_step(insert.get());
  if (code != SQLITE_DONE) Fail("write", code);
}

bool SqliteCursor::Commit() {
  Execute("COMMIT", "write");
  in_write_ = false;
  return true;  // the write lock was held since the empty test
}

void SqliteCursor::Close() {
  if (db_ == nullptr) return;
  if (in_write_) {
    in_write_ = false;
    int code = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK && sqlite3_get_autocommit(db_) == 0) {
      Release();
      throw EDBEngineError("Cannot close table " + path_ + ": " + sqlite3_errstr(code));
    }
  }
  int code = sqlite3_close(db_);
  db_ = nullptr;
  if (code != SQLITE_OK) {
    throw EDBEngineError("Cannot close table " + path_ + ": " + sqlite3_errstr(code));
  }
}

void SqliteCursor::Release() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

}  // namespace

std::unique_ptr<Cursor> OpenSqliteTable(const std::string& path) {
  auto cursor = std::make_unique<SqliteCursor>(path);
  cursor->Open();
  return cursor;
}

}  // namespace orvantis::sqlite
