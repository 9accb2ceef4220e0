// SPDX-License-Identifier: MIT
#include "store/memory_store.h"

#include <optional>
#include <utility>

#include "runtime/exception.h"

namespace orvantis {

namespace {

std::vector<FieldValue> NewRecord(std::size_t fields, std::size_t field, const Binary16& guid) {
  // The other fields keep a default-constructed value; a field number out of range throws from
  // at().
  std::vector<FieldValue> record(fields);
  record.at(field) = StoredBytes(guid);
  return record;
}

class MemoryCursor final : public Cursor {
 public:
  explicit MemoryCursor(MemoryTable& table) : table_(table) {
    table_.journal.push_back("open");
    LookAgain();
  }

  const std::vector<FieldDef>& Fields() const override { return table_.fields; }
  bool IsEmpty() override { return !current_; }
  FieldValue Read(std::size_t field) override {
    if (!current_) return {};
    return current_->at(field);
  }
  bool ReadOnly() const override { return table_.read_only; }

  bool BeginAppendIfEmpty() override {
    table_.journal.push_back("begin");
    // A record stored since the open shows up only through this second look; it makes the result
    // false and leaves Append refused.
    LookAgain();
    writing_ = !current_;
    return writing_;
  }

  void Append(std::size_t field, const Binary16& guid) override {
    // The journal gets the entry before the check, so a refused append shows there too.
    table_.journal.push_back("append " + table_.fields.at(field).name);
    if (!writing_) throw EDatabaseError("append without the write lock");
    // A second append before the commit replaces the first, so one commit stores one record at
    // most.
    pending_ = NewRecord(table_.fields.size(), field, guid);
  }

  bool Commit() override {
    table_.journal.push_back("commit");
    // The exchange empties pending_, so a repeated commit stores nothing more.
    if (pending_) table_.records.push_back(*std::exchange(pending_, std::nullopt));
    writing_ = false;
    // If Store put in a record between begin and commit, that one is first and the cursor shows
    // it, not its own.
    LookAgain();
    return true;
  }

  void Close() override {
    table_.journal.push_back("close");
    pending_.reset();
    writing_ = false;
  }

 private:
  void LookAgain() {
    current_.reset();
    // This is a copy: a later push_back may move the records, and a change to the table stays
    // unseen until the next look.
    if (!table_.records.empty()) current_ = table_.records.front();
  }

  MemoryTable& table_;
  std::optional<std::vector<FieldValue>> current_;
  std::optional<std::vector<FieldValue>> pending_;
  bool writing_ = false;
};

}  // namespace

FieldValue StoredBytes(const Binary16& bytes) {
  FieldValue value;
  value.blank = false;
  value.length = bytes.size();
  value.head = bytes;
  return value;
}

void MemoryTable::Store(std::size_t field, const Binary16& guid) {
  // This goes past the journal and the write lock, as no cursor is involved.
  records.push_back(NewRecord(fields.size(), field, guid));
}

std::unique_ptr<Cursor> MemoryConnection::FindTable(const std::string& table_name) {
  // The name is noted before the lookup, so names that are not found are listed as well.
  if (asked_ != nullptr) asked_->push_back(table_name);
  auto found = tables_.find(table_name);
  if (found == tables_.end()) return nullptr;
  return std::make_unique<MemoryCursor>(*found->second);
}

}  // namespace orvantis
