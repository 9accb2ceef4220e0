// SPDX-License-Identifier: MIT
#include "store/table.h"

#include "runtime/exception.h"
#include "runtime/visible_text.h"
#include "store/connect.h"
#include "store/read_only_refusal.h"

namespace orvantis {

// Carries a table through its states: the existence test finds a cursor, the open takes it and
// builds one field object per column, and append, post and flush then follow in that order. The
// field objects hold no record data: a read goes to the table's one cursor at the moment of the
// call, and a value that is set waits in the table until the post hands it to the engine. A post
// or flush out of order is refused from the table's own flags, before the engine is asked.
ReadOnlyRefusal::ReadOnlyRefusal() : EDatabaseError("Cannot modify a read-only dataset") {}

// Field names come from the table: quoted with their control bytes escaped.

namespace {

// The table's shape as the trace tells it: each field, and what about it
// matters to a GUID.
std::string ShapeStep(const std::string& table_name, const std::vector<FieldDef>& defs) {
  std::string step = "table " + VisibleQuoted(table_name) + " open, fields:";
  for (const FieldDef& def : defs) {
    step += ' ';
    step += VisibleQuoted(def.name);
    if (def.required) step += " (required)";
    if (def.read_only) step += " (read-only)";
    if (!def.unsuitable.empty()) step += " (cannot hold a GUID: " + def.unsuitable + ")";
  }
  return defs.empty() ? step + " none" : step;
}

}  // namespace

bool TField::IsNull() const { return table_->OpenCursor().Read(index_).blank; }

// `*guid` is written only on the path that gives true; a blank field or a failure leaves it as it
// was.
bool TField::GetData(Binary16* guid) const {
  FieldValue value = table_->OpenCursor().Read(index_);
  if (value.blank) return false;
  // Checked ahead of the length: a text of exactly 16 bytes would pass the length test.
  if (!value.unsuitable_kind.empty()) {
    throw EDatabaseError("Field " + VisibleQuoted(def_.name) + " holds a " + value.unsuitable_kind +
                         " value, not the 16 bytes of a GUID");
  }
  if (value.length != guid->size()) {
    throw EDatabaseError("Field " + VisibleQuoted(def_.name) + " holds " +
                         std::to_string(value.length) + " bytes, not the 16 bytes of a GUID");
  }
  *guid = value.head;
  return true;
}

void TField::SetData(const Binary16& guid) {
  if (def_.read_only) {
    throw EDatabaseError("Field " + VisibleQuoted(def_.name) + " cannot be modified");
  }
  // There is one slot for the whole table, so a second call replaces the first even when it is for
  // another field. AppendIfEmpty() empties the slot, so the value has to be set after it.
  table_->new_value_ = std::make_pair(index_, guid);
}

TTable::~TTable() {
  // Close() reports failures; here the cursors are only released, before the
  // connection that they came from.
  cursor_.reset();
  found_.reset();
}

// A miss is not remembered: the next call asks the connection again, though the connection itself
// is kept.
bool TTable::Exists() {
  if (cursor_ || found_) return true;
  if (!connection_) {
    connection_ = ConnectDataSource(LookUpDataSource(database_name_, services_.prompts), services_);
  }
  found_ = connection_->FindTable(table_name_);
  return found_ != nullptr;
}

void TTable::Open() {
  if (cursor_) return;
  if (!Exists()) throw EDatabaseError("Table " + VisibleQuoted(table_name_) + " not found");
  // Exists() gave true while `cursor_` was null, so `found_` is set. The move empties it, which
  // keeps at most one of the two held.
  cursor_ = std::move(found_);
  fields_.clear();
  const std::vector<FieldDef>& defs = cursor_->Fields();
  for (std::size_t i = 0; i < defs.size(); ++i) {
    // The position in `defs` becomes the index given to Read() and Append().
    fields_.push_back(std::unique_ptr<TField>(new TField(this, i, defs[i])));
  }
  TraceStep(services_.prompts, [&] { return ShapeStep(table_name_, defs); });
}

Cursor& TTable::OpenCursor() const {
  if (!cursor_) throw EDatabaseError("Cannot perform this operation on a closed dataset");
  return *cursor_;
}

bool TTable::IsEmpty() const { return OpenCursor().IsEmpty(); }

TField& TTable::FieldByName(std::string_view name) {
  OpenCursor();
  for (auto& field : fields_) {
    if (SameName(field->FieldName(), std::string(name))) {
      // Judged at the lookup, not at the open, so a table with one unsuitable field can still be
      // used through its others.
      if (!field->def_.unsuitable.empty()) {
        throw EDatabaseError("Field " + VisibleQuoted(field->FieldName()) +
                             " cannot hold a GUID: " + field->def_.unsuitable);
      }
      return *field;
    }
  }
  throw EDatabaseError("Field " + VisibleQuoted(std::string(name)) + " not found");
}

bool TTable::AppendIfEmpty() {
  Cursor& cursor = OpenCursor();
  if (cursor.ReadOnly()) throw ReadOnlyRefusal();
  posted_ = false;
  if (!cursor.BeginAppendIfEmpty()) return false;
  inserting_ = true;
  new_value_.reset();
  return true;
}

void TTable::Post() {
  Cursor& cursor = OpenCursor();
  if (!inserting_) throw EDatabaseError("Dataset not in edit or insert mode");
  for (const auto& field : fields_) {
    bool set = new_value_ && new_value_->first == field->index_;
    if (field->def_.required && !set) {
      throw EDatabaseError("Field " + VisibleQuoted(field->FieldName()) + " must have a value");
    }
  }
  if (!new_value_) throw EDatabaseError("Record has no value to store");
  cursor.Append(new_value_->first, new_value_->second);
  // Not reached when Append() throws: `posted_` then stays false and FlushBuffers() refuses.
  inserting_ = false;
  posted_ = true;
}

// Only a posted record is committed: the engines commit what Append added.
bool TTable::FlushBuffers() {
  Cursor& cursor = OpenCursor();
  if (!posted_) throw EDatabaseError("Dataset not in edit or insert mode");
  // Cleared ahead of the commit, so a flush that failed or gave false needs a new Post() before
  // the next one.
  posted_ = false;
  return cursor.Commit();
}

void TTable::Close() {
  inserting_ = false;
  posted_ = false;
  new_value_.reset();
  // Taken out of the members first, so that even if the engine's close throws, a second Close()
  // finds nothing to do.
  std::unique_ptr<Cursor> cursor = std::move(cursor_ ? cursor_ : found_);
  if (!cursor) return;
  fields_.clear();
  cursor->Close();
}

}  // namespace orvantis
