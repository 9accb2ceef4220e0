// SPDX-License-Identifier: MIT
// A data source held in memory, for the layer's tests: tables of records that
// a test lays out and reads back, reached through the same Connection and
// Cursor as an engine's, with a journal of what the layer asked of them. Its
// cursors keep the rules that every engine keeps: the first record is read at
// the open, the write lock looks again, a record is stored only at the commit,
// and a close drops what was not committed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/engine.h"

namespace orvantis {

// One value of a stored record.
FieldValue StoredBytes(const Binary16& bytes);

struct MemoryTable {
  std::vector<FieldDef> fields;
  std::vector<std::vector<FieldValue>> records;  // one value per field
  bool read_only = false;
  // What the cursors were asked, in order: "open", "begin", "append FIELD",
  // "commit", "close".
  std::vector<std::string> journal;

  // Another program's record, stored at once.
  void Store(std::size_t field, const Binary16& guid);
};

class MemoryConnection final : public Connection {
 public:
  // The tables are the test's: they outlive the connection, as does `asked`,
  // where given, which gets the name of every table that the layer asks for.
  explicit MemoryConnection(std::map<std::string, MemoryTable*> tables,
                            std::vector<std::string>* asked = nullptr)
      : tables_(std::move(tables)), asked_(asked) {}

  std::unique_ptr<Cursor> FindTable(const std::string& table_name) override;

 private:
  std::map<std::string, MemoryTable*> tables_;
  std::vector<std::string>* asked_;
};

}  // namespace orvantis
