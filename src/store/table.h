// SPDX-License-Identifier: MIT
// The data-access layer's table and field: a named table of a named data source,
// opened for reading and writing (for reading only where it cannot be written),
// with its first record current. The layer holds the order of the operations
// and its own checks; the engine below answers for the data.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/binary16.h"
#include "store/engine.h"

namespace orvantis {

class TTable;

class TField {
 public:
  const std::string& FieldName() const { return def_.name; }

  // True when the current record holds no value in this field.
  bool IsNull() const;
  // Copies the current record's value, which must be 16 bytes, into `*value`.
  // False when the field is blank.
  bool GetData(Binary16* value) const;
  // Sets the value of the record being appended.
  void SetData(const Binary16& value);

 private:
  friend class TTable;
  TField(TTable* table, std::size_t index, FieldDef def)
      : table_(table), index_(index), def_(std::move(def)) {}

  TTable* table_;
  std::size_t index_;
  FieldDef def_;
};

class TTable {
 public:
  TTable() = default;
  // On a data source already reached: the database name is then not looked
  // up (a connection put together by hand, a store in memory).
  explicit TTable(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
  TTable(const TTable&) = delete;
  TTable& operator=(const TTable&) = delete;
  ~TTable();  // releases without failing; call Close() first where it matters

  void SetDatabaseName(std::string name) { database_name_ = std::move(name); }
  void SetTableName(std::string name) { table_name_ = std::move(name); }
  // The prompts that the engines may show; none by default.
  void SetServices(const EngineServices& services) { services_ = services; }

  // Connects to the data source if not connected yet, then looks for the table.
  // The engine opens a table that it finds at once; Open() then takes that
  // cursor, so that the table is asked for once.
  bool Exists();
  void Open();
  bool IsEmpty() const;
  TField& FieldByName(std::string_view name);

  // Begins a new record at the end of a table that is still empty under the
  // engine's write lock. False when another program stored a record since the
  // open: that record is then current, and nothing is begun.
  bool AppendIfEmpty();
  // Stores the new record.
  void Post();
  // Makes every stored change durable. False when the engine had to start the
  // write again and found another program's record first: that record is then
  // current, and nothing of ours was stored.
  bool FlushBuffers();
  // Closes the table, dropping a record that was begun but not stored. May be
  // called twice.
  void Close();

 private:
  friend class TField;
  Cursor& OpenCursor() const;

  std::string database_name_;
  std::string table_name_;
  EngineServices services_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<Cursor> found_;  // opened by Exists(), not yet taken by Open()
  std::unique_ptr<Cursor> cursor_;
  std::vector<std::unique_ptr<TField>> fields_;
  bool inserting_ = false;
  bool posted_ = false;  // a record was posted and is not committed yet
  std::optional<std::pair<std::size_t, Binary16>> new_value_;
};

}  // namespace orvantis
