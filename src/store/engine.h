// SPDX-License-Identifier: MIT
// What the data-access layer needs of a database engine. The layer (TTable,
// TField) holds the operations' order and its own messages; an engine only
// answers for one data source and one open table. Engines with a heavy client
// library live in modules and cross to the program through the C tables of
// runtime/module_abi.h (store/engine_export.h, store/engine_import.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/prompts.h"
#include "store/binary16.h"
#include "store/data_source.h"

namespace orvantis {

struct FieldDef {
  std::string name;
  bool required = false;   // must hold a value in a stored record
  bool read_only = false;  // computed by the engine; cannot be written
  std::string unsuitable;  // why it cannot hold a GUID's 16 bytes; empty when it can
};

// One field's value in the current record, as far as a GUID needs it: never more
// than its first 16 bytes are fetched.
struct FieldValue {
  bool blank = true;
  std::size_t length = 0;       // the value's whole length in bytes
  std::string unsuitable_kind;  // e.g. "text" for a value that is not bytes
  Binary16 head;                // its first bytes, up to 16
};

// An open table. The first record in the default order is current after the
// open. Close() releases what the table holds and may fail; the destructor
// only releases.
class Cursor {
 public:
  virtual ~Cursor() = default;

  virtual const std::vector<FieldDef>& Fields() const = 0;
  virtual bool IsEmpty() = 0;
  virtual FieldValue Read(std::size_t field) = 0;
  virtual bool ReadOnly() const = 0;
  // What would refuse a first record in this table where ReadOnly() does not,
  // as the engine can tell before trying: the message of the refusal, "" for
  // nothing in the way, nothing where the engine cannot tell. Only
  // orvantis-datasource check asks; a run meets the refusal itself. Engines
  // whose ReadOnly() tells it all keep the default.
  virtual std::optional<std::string> WriteRefusal() const { return std::string(); }

  // Takes the engine's write lock (or starts its transaction) and looks again.
  // False when a record arrived since the open: it is then the current record
  // and nothing is held.
  virtual bool BeginAppendIfEmpty() = 0;
  // Adds the record, with `guid` in `field` and every other field blank. A
  // table that refuses the write raises ReadOnlyRefusal (store/read_only_refusal.h),
  // here or at the commit.
  virtual void Append(std::size_t field, const Binary16& guid) = 0;
  // Makes what Append added durable and ends the write; the layer calls it
  // only after Append. True when it is
  // stored. An engine whose guard can be lost before the commit (a
  // serializable transaction that the server ends in a conflict with another
  // program's) runs the write again, and gives false when it then finds a
  // record that the other program stored: nothing of this write is stored, and
  // that record is current.
  virtual bool Commit() = 0;
  // Drops an uncommitted write and closes the table. May be called twice.
  virtual void Close() = 0;
};

// What the program offers the layer and its engines: the prompts, and the
// engines that it links in rather than loads (the layer names no engine).
struct EngineServices {
  TerminalPrompts* prompts = nullptr;
  // Opens a SQLite table file; its waits end within `services.deadline`.
  std::unique_ptr<Cursor> (*open_sqlite_file)(const std::string& path,
                                              const EngineServices& services) = nullptr;
  // Makes a new table file of the GUID table (the administrator's tool), or
  // finds the one at `path` of that shape: true when it made one, false when
  // it was there; a failure that says what differs otherwise.
  bool (*create_sqlite_file)(const std::string& path) = nullptr;
  // The run's deadline, where the person or script that started it gave one:
  // it replaces the data source's own. A folder of table files passes its own
  // on to the table file's engine here.
  std::optional<std::chrono::milliseconds> deadline = std::nullopt;
};

// A reached data source.
class Connection {
 public:
  virtual ~Connection() = default;
  // Opens the table, its first record current; none (null) where the data
  // source has no table of that name. One call both looks and opens, so that a
  // server answers both in one round trip.
  virtual std::unique_ptr<Cursor> FindTable(const std::string& table_name) = 0;
};

}  // namespace orvantis
