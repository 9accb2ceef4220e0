// SPDX-License-Identifier: MIT
// The stored GUID, case by case, on every engine: one table of tables and of
// what a run shows for each. An engine takes part through a maker that builds
// a case's table its own way (a SQLite file, a Paradox file, a server table),
// and through an instantiation of StoredGuidCaseTest in its own test program:
//
//   INSTANTIATE_TEST_SUITE_P(SQLite, StoredGuidCaseTest, CasesOn(kSqlite), CaseName);
//
// Where an engine cannot express a case, the case says so and why; the test is
// then skipped with that reason.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sandbox.h"

namespace orvantis::test {

enum class ColumnType {
  kBytes,    // a binary value
  kText,     // a character value
  kInteger,  // a whole number, written as its decimal text
  kUntyped,  // no declared type at all: the value decides (SQLite)
};

struct Column {
  std::string name{};
  ColumnType type = ColumnType::kBytes;
  // A declared length, as a Paradox field has one; 0: 16. SQL keeps none for
  // bytes (a case with one cannot be expressed there) and leaves text unbounded.
  int size = 0;
  int key = 0;                        // its place in the primary key, from 1; 0: not in it
  bool required = false;              // must have a value
  std::optional<std::string> fill{};  // the text default that fills it when a record leaves it out
  bool numbered = false;              // the engine numbers it (an identity, a row id)
  std::string generated_from{};       // computed from that column; cannot be written
};

// A value as its column's type reads it: raw bytes, text, or a number's
// decimal text; nullopt is a blank value.
using Value = std::optional<std::string>;

// What a table does to a record inserted into it, besides keeping it: the
// engine's means (triggers, views, rules, policies) are the maker's to choose.
enum class Insert {
  kKept,           // kept as written
  kDataBlanked,    // kept, with "Data" blanked
  kDataRewritten,  // kept, with other bytes in "Data"
  kDropped,        // not kept at all
  kHidden,         // kept, but hidden from whoever inserted it
};

struct TableSpec {
  std::vector<Column> columns{};
  std::vector<std::vector<Value>> records{};  // in storage order
  bool read_only = false;                     // the program may read it but not write it
  Insert insert = Insert::kKept;
};

struct Outcome {
  enum Kind {
    kShows,          // `text` is the whole console output ("@" stands for the table's
                     // name); the table stays as it was
    kStoresAFresh,   // a fresh GUID is shown and stored; later runs show it
    kCannotExpress,  // the engine has no such table; `text` says why
  };
  Kind kind = kShows;
  std::string text{};
};

inline Outcome Shows(std::string console) { return {Outcome::kShows, std::move(console)}; }
inline Outcome StoresAFresh() { return {Outcome::kStoresAFresh, ""}; }
inline Outcome CannotExpress(std::string why) { return {Outcome::kCannotExpress, std::move(why)}; }

struct StoredGuidCase {
  const char* name;
  TableSpec table;
  Outcome outcome;                           // on every engine not named below
  std::map<std::string, Outcome> engines{};  // by engine name, where an engine differs

  const Outcome& On(const std::string& engine) const;
};

const std::vector<StoredGuidCase>& StoredGuidCases();

// The engines that the cases run on (each an Engine's name below), by which a
// case names an engine that differs.
const std::vector<std::string>& CaseEngines();
// The engine names in `cases` that are none of CaseEngines(): a misspelt one
// would silently give its engine the common outcome.
std::vector<std::string> UnknownEngines(const std::vector<StoredGuidCase>& cases);

// One engine's way to make a case's table.
class TableMaker {
 public:
  virtual ~TableMaker() = default;
  // Makes the table scid of `spec` and points the sandbox's data source
  // "Orvantis" at it. Throws when the engine has no form for part of `spec`
  // (the case should then say that the engine cannot express it).
  virtual void Make(const TableSpec& spec, Sandbox& sandbox) = 0;
  // Everything the table holds, to tell whether a run changed it.
  virtual std::string Contents(const Sandbox& sandbox) = 0;
  // The bytes in "Data" of every record, in storage order.
  virtual std::vector<std::string> StoredData(const Sandbox& sandbox) = 0;
  // The table's name in the program's messages, for "@" in a case's console.
  virtual std::string ShownName(const Sandbox& sandbox) { return sandbox.TablePath(); }
  // Whether a read-only table is one by its file's modes (rather than by the
  // server's privileges), which bind only the program's own process.
  virtual bool ReadOnlyByFileMode() const { return true; }
};

// The makers of table files of a directory data source.
std::unique_ptr<TableMaker> MakeSqliteTables();
std::unique_ptr<TableMaker> MakeParadoxTables();  // with pxlib: in paradox_tables.cc

struct Engine {
  const char* name;  // as the cases name it
  std::function<std::unique_ptr<TableMaker>()> maker;
  // Another build of the program that runs the cases (the Windows one under
  // Wine), with the console text it writes for the Linux one's; none: the
  // Linux program.
  std::function<RunOptions(RunOptions)> program{};
  std::function<std::string(const std::string&)> console{};
  // Why the cases cannot run here ("" when they can); none: they can.
  std::function<std::string()> unavailable{};
};

struct EngineCase {
  const Engine* engine;
  const StoredGuidCase* table_case;
};
void PrintTo(const EngineCase& c, std::ostream* os);

class StoredGuidCaseTest : public ::testing::TestWithParam<EngineCase> {};

// Every case on `engine`, which must outlive the tests. Refuses (throws, so
// that the tests' program does not start) an engine or a case's engine name
// that is none of CaseEngines().
::testing::internal::ParamGenerator<EngineCase> CasesOn(const Engine& engine);
std::string CaseName(const ::testing::TestParamInfo<EngineCase>& info);

// For makers of SQL tables: the types of one kind of SQL, and its literal of bytes.
struct SqlForm {
  // The type of `column` with what makes it numbered or generated; throws when
  // this kind of SQL has no such column.
  std::function<std::string(const Column& column)> type;
  std::function<std::string(const std::string& bytes)> bytes;
};
// The statements that make the table scid of `spec` and fill it.
std::string TableSql(const TableSpec& spec, const SqlForm& form);
// The bytes of each line of hexadecimal digits.
std::vector<std::string> BytesOfHexLines(const std::string& lines);

}  // namespace orvantis::test
