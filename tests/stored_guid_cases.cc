// SPDX-License-Identifier: MIT
#include "stored_guid_cases.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace orvantis::test {

namespace {

// All ones reads the same in any byte order and can't be mistaken for the counting image. The
// ordering cases use it as the other record, so that picking the wrong one shows in the output.
const std::string kOnes(16, '\xff');
const char* const kOnesText = "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}";

// Only the name is given. The other members keep their defaults, with which TableSql writes a
// plain nullable column of bytes outside the key.
const Column kData = {"Data"};

// Wraps the image as a Value, in which std::nullopt stands for a blank field and an empty string
// for a value of no bytes.
Value Counting() { return CountingImage(); }

// "Data" and then further fields of bytes, `count` in all.
std::vector<Column> ManyFields(int count) {
  std::vector<Column> columns = {kData};
  // Starts at 1 because "Data" already counts as one field: ManyFields(3) gives "Data", "f1" and
  // "f2".
  for (int i = 1; i < count; ++i) {
    Column column;
    column.name = std::to_string(i);
    column.name.insert(0, 1, 'f');
    columns.push_back(column);
  }
  return columns;
}

// A record of `count` fields with `first` in the first and the others blank.
std::vector<Value> FirstOf(int count, Value first) {
  // Value-initialised entries are blank and become NULL in TableSql. `count` must be at least 1,
  // as the first entry is written unconditionally.
  std::vector<Value> record(static_cast<std::size_t>(count));
  record[0] = std::move(first);
  return record;
}

// Each row gives the test's name, the table (columns, records, then optionally the read-only flag
// and what an insert does), the outcome expected by default, and the engines that differ from it.
// An engine that isn't listed in a row is held to the default, so a new row applies to all engines
// in CaseEngines() unless it says otherwise.
std::vector<StoredGuidCase> MakeCases() {
  const Outcome counting = Shows(NoNoDialogue(kCountingText));
  const Outcome no_data = Shows(FailureDialogue("Field 'Data' not found"));
  const Outcome no_type = CannotExpress("every column has a declared type (see text_field)");
  const Outcome no_key = CannotExpress(
      "pxlib makes no keyed tables (the engine reads a keyed table's blocks in key "
      "order; see the fixture tests)");
  const Outcome fixed_length = CannotExpress("a Bytes field always holds its whole length");
  const Outcome no_validity = CannotExpress(
      "required fields and defaults live in a validity file, beside which the "
      "engine writes nothing (see the write refusals)");
  const Outcome no_length = CannotExpress("a column of bytes has no declared length");
  const Outcome no_insert_effects =
      CannotExpress("a Paradox table has no triggers, views, rules or policies");
  // The "@" stays in the text until the test puts the table's shown name there. Only the first "@"
  // is replaced, which is the one in this prefix, so `why` can't take a table name the same way.
  auto not_kept = [](const std::string& why) {
    return Shows(FailureDialogue("Cannot store a record in table @: read back before the commit, " +
                                 why + "; nothing was stored"));
  };
  // ODBC tells no generated column: the SQLite driver leaves it out of the
  // columns, the servers refuse the insert with their own words ({MariaDB}
  // stands for the driver's and the server's versions that lead its messages).
  const Outcome odbc_no_data = no_data;
  const Outcome odbc_generated_postgresql =
      Shows(FailureDialogue("ERROR: cannot insert a non-DEFAULT value into column \"Data\"\n"
                            "DETAIL: Column \"Data\" is a generated column.;\n"
                            "Error while preparing parameters"));
  const Outcome odbc_generated_mariadb = Shows(FailureDialogue(
      "{MariaDB}The value specified for generated column 'Data' in table 'scid' has been ignored"));
  // `type` is the name as the driver reports it, so the same text field is "TEXT", "text" or
  // "VARCHAR" depending on the engine.
  auto odbc_type = [](const std::string& type) {
    return Shows(FailureDialogue("Field 'Data' cannot hold a GUID: its type is " + type +
                                 ", not a binary type"));
  };
  const ColumnType text = ColumnType::kText;
  const ColumnType integer = ColumnType::kInteger;
  // In composite_key_order the key is (b, a), against the order of the columns. The records are
  // a=1, b=2 with all ones and a=2, b=1 with the counting image. Sorting by b first gives the
  // counting image, while sorting by a first, or taking storage order, would give the ones and
  // fail.
  return {
      {"stored", {{kData}, {{Counting()}}}, counting},
      {"field_name_in_capitals_after_another",
       {{{.name = "Name", .type = text, .size = 10}, {"DATA"}}, {{"0123456789", Counting()}}},
       counting},
      {"blank", {{kData}, {{std::nullopt}}}, Shows(NoNoDialogue(kNullText))},
      // The first stored, not the smallest.
      {"storage_order_without_key",
       {{kData}, {{kOnes}, {Counting()}, {std::nullopt}}},
       Shows(NoNoDialogue(kOnesText))},
      {"primary_key_order",
       {{{.name = "k", .type = text, .key = 1}, kData}, {{"b", kOnes}, {"a", Counting()}}},
       counting,
       {{"Paradox", no_key}}},
      {"composite_key_order",
       {{{.name = "a", .type = integer, .key = 2}, kData, {.name = "b", .type = integer, .key = 1}},
        {{"1", kOnes, "2"}, {"2", Counting(), "1"}}},
       counting,
       {{"Paradox", no_key}}},
      {"no_data_field", {{{"Other"}}, {{Counting()}}}, no_data},
      {"wrong_length",
       {{kData}, {{CountingImage() + "\x10\x11"}}},
       Shows(FailureDialogue("Field 'Data' holds 18 bytes, not the 16 bytes of a GUID")),
       {{"Paradox", fixed_length}}},
      {"no_bytes",
       {{kData}, {{""}}},
       Shows(FailureDialogue("Field 'Data' holds 0 bytes, not the 16 bytes of a GUID")),
       {{"Paradox", fixed_length}}},
      {"text_value",
       {{{.name = "Data", .type = ColumnType::kUntyped}}, {{"0123456789abcdef"}}},
       Shows(FailureDialogue("Field 'Data' holds a text value, not the 16 bytes of a GUID")),
       {{"Paradox", no_type},
        {"PostgreSQL", no_type},
        {"ODBC SQLite",
         Shows(FailureDialogue("Field 'Data' cannot hold a GUID: it has no declared type"))},
        {"ODBC PostgreSQL", no_type},
        {"ODBC MariaDB", no_type}}},
      {"text_field",
       {{{.name = "Data", .type = text}}, {{"0123456789abcdef"}}},
       Shows(FailureDialogue("Field 'Data' holds a text value, not the 16 bytes of a GUID")),
       {{"Paradox",
         Shows(FailureDialogue("Field 'Data' cannot hold a GUID: it is of type Alpha, not Bytes"))},
        {"PostgreSQL",
         Shows(FailureDialogue("Field 'Data' cannot hold a GUID: its type is text, not bytea"))},
        {"ODBC SQLite", odbc_type("TEXT")},
        {"ODBC PostgreSQL", odbc_type("text")},
        {"ODBC MariaDB", odbc_type("VARCHAR")}}},
      {"data_of_255_bytes",
       {{{.name = "Data", .size = 255}}, {{std::string(255, '\1')}}},
       Shows(FailureDialogue("Field 'Data' cannot hold a GUID: it is 255 bytes long, not 16")),
       {{"SQLite", no_length},
        {"PostgreSQL", no_length},
        {"ODBC SQLite", no_length},
        {"ODBC PostgreSQL", no_length},
        {"ODBC MariaDB", no_length}}},
      {"empty", {{kData}, {}}, StoresAFresh()},
      // The table that guards its first record by a key that admits one record
      // only: the program inserts Data alone, and the key takes its default.
      {"empty_with_a_one_record_key_after_data",
       {{kData, {.name = "Slot", .type = integer, .key = 1, .required = true, .fill = "1"}}, {}},
       StoresAFresh(),
       {{"Paradox", no_key}}},
      {"stored_with_a_one_record_key_after_data",
       {{kData, {.name = "Slot", .type = integer, .key = 1, .required = true, .fill = "1"}},
        {{Counting(), "1"}}},
       counting,
       {{"Paradox", no_key}}},
      {"empty_with_a_numbered_key_and_a_filled_required_field",
       {{{.name = "id", .type = integer, .key = 1, .numbered = true},
         kData,
         {.name = "Note", .type = text, .required = true, .fill = ""}},
        {}},
       StoresAFresh(),
       {{"Paradox", no_validity}}},
      {"empty_without_data_field", {{{"Other"}}, {}}, no_data},
      {"empty_with_a_required_field",
       {{kData, {.name = "Name", .type = text, .required = true}}, {}},
       Shows(FailureDialogue("Field 'Name' must have a value")),
       {{"Paradox", no_validity}}},
      {"empty_with_a_generated_data_field",
       {{{"x"}, {.name = "Data", .generated_from = "x"}}, {}},
       Shows(FailureDialogue("Field 'Data' cannot be modified")),
       {{"Paradox", CannotExpress("no field of type Bytes is computed")},
        {"ODBC SQLite", odbc_no_data},
        {"ODBC PostgreSQL", odbc_generated_postgresql},
        {"ODBC MariaDB", odbc_generated_mariadb}}},
      // A name from the table reaches the terminal with its control bytes escaped.
      {"empty_with_a_required_field_named_with_control_bytes",
       {{kData, {.name = "\x1b]0;owned\x07", .type = text, .required = true}}, {}},
       Shows(FailureDialogue("Field '\\x1B]0;owned\\x07' must have a value")),
       {{"Paradox", no_validity}}},
      // Only "Data" is fetched: many fields cost nothing.
      {"667_fields",
       {ManyFields(667), {FirstOf(667, Counting())}},
       counting,
       {{"Paradox", CannotExpress("a Paradox table has at most 255 fields")}}},
      // What an insert stored is read back before the commit, and only what
      // reads back as written is committed.
      {"empty_with_an_insert_that_blanks_data",
       {{kData}, {}, false, Insert::kDataBlanked},
       not_kept("the first record's field 'Data' is blank"),
       {{"Paradox", no_insert_effects}}},
      {"empty_with_an_insert_that_rewrites_data",
       {{kData}, {}, false, Insert::kDataRewritten},
       not_kept("the first record's field 'Data' holds another value"),
       {{"Paradox", no_insert_effects}}},
      {"empty_with_an_insert_that_is_dropped",
       {{kData}, {}, false, Insert::kDropped},
       not_kept("the table shows no record"),
       {{"Paradox", no_insert_effects},
        // The driver's write lock is an update, which a view refuses.
        {"ODBC SQLite",
         Shows(FailureDialogue("[SQLite]cannot modify scid because it is a view (1)"))}}},
      {"empty_with_an_insert_that_is_hidden",
       {{kData}, {}, false, Insert::kHidden},
       not_kept("the table shows no record"),
       {{"Paradox", no_insert_effects},
        {"SQLite", CannotExpress("SQLite has no policies that hide rows")},
        {"ODBC SQLite", CannotExpress("SQLite has no policies that hide rows")}}},
      {"read_only_holding_a_record", {{kData}, {{Counting()}}, true}, counting},
      {"read_only_empty",
       {{kData}, {}, true},
       Shows(FailureDialogue("Cannot modify a read-only dataset"))},
  };
}

// Doubles each single quote, so that it's becomes 'it''s'. Other bytes pass through unchanged.
std::string SqlText(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// Quoting keeps a name's case, which PostgreSQL would otherwise fold to lower case, and lets a
// name hold control bytes, as one of the cases needs. An embedded double quote is doubled.
std::string SqlName(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The primary key's clause, or "".
std::string KeyList(const std::vector<Column>& columns) {
  // Points into `columns`, which must not change while the list is being built.
  std::vector<const Column*> key;
  for (const Column& column : columns) {
    // A key of 0 means that the column is no part of the primary key; positive numbers give its
    // position in the key.
    if (column.key > 0) key.push_back(&column);
  }
  if (key.empty()) return "";
  // The clause must follow the key positions, not the order of the columns: a with key 2 and b
  // with key 1 give PRIMARY KEY ("b", "a").
  std::sort(key.begin(), key.end(),
            [](const Column* a, const Column* b) { return a->key < b->key; });
  std::string list;
  for (const Column* column : key) list += (list.empty() ? "" : ", ") + SqlName(column->name);
  return "PRIMARY KEY (" + list + ")";
}

// A random GUID of version 4: the third group starts with 4 and the fourth with 8, 9, A or B.
// Neither the null GUID nor the all-ones one matches, so a blank or rewritten value can't pass for
// a fresh one.
const std::regex kFreshGuid(
    "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");

// The run gets no input at all. The expected dialogue is still that of two refusals, so the end of
// input has to count as a no to both questions.
RunOptions RunOn(const Sandbox& sandbox, const TableSpec& spec) {
  RunOptions options = sandbox.GuidRun("");
  if (spec.read_only) options.before_exec = DropFileModeOverride;  // read-only even for root
  return options;
}

}  // namespace

// The reference points into the case itself, so the case must outlive its use.
const Outcome& StoredGuidCase::On(const std::string& engine) const {
  auto it = engines.find(engine);
  return it != engines.end() ? it->second : outcome;
}

// Built once, on the first call, and kept until the program ends, because each EngineCase holds a
// pointer to an element of this vector.
const std::vector<StoredGuidCase>& StoredGuidCases() {
  static const std::vector<StoredGuidCase> cases = MakeCases();
  return cases;
}

// These spellings are the keys that the rows of MakeCases use and the names that an Engine must
// carry. A new engine has to be added here first, or CasesOn throws.
const std::vector<std::string>& CaseEngines() {
  static const std::vector<std::string> engines = {
      "SQLite", "Paradox", "PostgreSQL", "ODBC SQLite", "ODBC PostgreSQL", "ODBC MariaDB"};
  return engines;
}

// On() falls back to the default outcome for a name it doesn't find, so a misspelt engine in a row
// would silently lose its exception. This finds such names.
std::vector<std::string> UnknownEngines(const std::vector<StoredGuidCase>& cases) {
  const std::vector<std::string>& known = CaseEngines();
  std::vector<std::string> unknown;
  for (const StoredGuidCase& c : cases) {
    for (const auto& [engine, outcome] : c.engines) {
      if (std::find(known.begin(), known.end(), engine) == known.end()) {
        // Names the row as well as the engine, for example "text_value: Sqlite".
        unknown.push_back(std::string(c.name) + ": " + engine);
      }
    }
  }
  return unknown;
}

::testing::internal::ParamGenerator<EngineCase> CasesOn(const Engine& engine) {
  const std::vector<std::string>& known = CaseEngines();
  if (std::find(known.begin(), known.end(), engine.name) == known.end()) {
    throw std::logic_error(std::string("the stored-GUID cases do not know the engine ") +
                           engine.name);
  }
  // Checks all the cases, not just those that mention this engine, so one bad row stops the suite
  // of whichever engine is instantiated. The message names the first bad entry.
  if (std::vector<std::string> unknown = UnknownEngines(StoredGuidCases()); !unknown.empty()) {
    throw std::logic_error("a stored-GUID case names an engine that no case runs on: " +
                           unknown.front());
  }
  std::vector<EngineCase> cases;
  // Both pointers are kept for the tests' whole run: `engine` must therefore be a long-lived
  // object, and `c` is a reference into the static vector, not a copy.
  for (const StoredGuidCase& c : StoredGuidCases()) cases.push_back({&engine, &c});
  return ::testing::ValuesIn(cases);
}

// GoogleTest accepts only letters, digits and underscores here, and wants no name twice in a
// suite, which binds the names in MakeCases.
std::string CaseName(const ::testing::TestParamInfo<EngineCase>& info) {
  return info.param.table_case->name;
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages in place of a
// dump of the two pointers.
void PrintTo(const EngineCase& c, std::ostream* os) {
  *os << c.table_case->name << " on " << c.engine->name;
}

// Makes the case's table, runs the program on it and compares console and table. An outcome of
// kShows must leave the table untouched; otherwise the run must have stored one fresh GUID, which
// a second run then shows again.
TEST_P(StoredGuidCaseTest, ShowsWhatTheTableHolds) {
  const auto& [engine, c] = GetParam();  // c: the case
  const Outcome& outcome = c->On(engine->name);
  // Must come before the table is made: makers throw for some of these tables, as TableSql does
  // for bytes with a declared length.
  if (outcome.kind == Outcome::kCannotExpress) {
    GTEST_SKIP() << engine->name << " cannot express this table: " << outcome.text;
  }
  // Both the function and its answer are optional: no function, or an empty reason, means that the
  // engine can be used.
  if (engine->unavailable) {
    if (std::string why = engine->unavailable(); !why.empty()) GTEST_SKIP() << why;
  }
  std::unique_ptr<TableMaker> maker = engine->maker();
  if (engine->program && c->table.read_only && maker->ReadOnlyByFileMode()) {
    // Wine's server opens the files with its own rights, which file modes do
    // not limit when it runs as root.
    GTEST_SKIP() << "file modes do not make a table read-only for this program";
  }
  // An engine may run another build of the program by rewriting the options. Both runs of a test
  // go through here, so they are started alike.
  auto run_on = [&](const Sandbox& sandbox) {
    RunOptions options = RunOn(sandbox, c->table);
    return RunProgram(engine->program ? engine->program(options) : options);
  };
  auto console = [&](const std::string& text) {
    return engine->console ? engine->console(text) : text;
  };
  Sandbox sandbox;
  maker->Make(c->table, sandbox);
  // Taken after the table is made and before the first run, so that any difference later is the
  // program's doing.
  const std::string before = maker->Contents(sandbox);
  RunResult run = run_on(sandbox);
  // Wine itself may write there (a crash's dump): not asked of another build.
  if (!engine->program) {
    EXPECT_EQ(run.err, "");
  }
  // Holds for the failure dialogues too: a refusal is told on the console, not by the exit code.
  EXPECT_EQ(run.exit_code, 0);
  if (outcome.kind == Outcome::kShows) {
    // A copy, since the outcome belongs to the shared case and the "@" is replaced by a name that
    // differs from one sandbox to the next.
    std::string shown = outcome.text;
    if (std::size_t at = shown.find('@'); at != std::string::npos) {
      shown.replace(at, 1, maker->ShownName(sandbox));
    }
    EXPECT_EQ(run.out, console(shown));
    // Refusals are checked here as well, so an insert that was tried and given up must leave no
    // trace in the contents.
    EXPECT_EQ(maker->Contents(sandbox), before);
    return;
  }
  const std::string guid = ShownGuid(run);
  // ShownGuid gives "" when no GUID was shown, which doesn't match either; the test then stops and
  // prints the output.
  ASSERT_TRUE(std::regex_match(guid, kFreshGuid)) << run.out;
  EXPECT_EQ(run.out, console(NoNoDialogue(guid)));
  // Comparing with a list of one also rejects a second record. The image is compared, not the
  // text, because the first three groups of the text show their bytes in reverse: bytes 00 01 02
  // 03 read as 03020100.
  EXPECT_EQ(maker->StoredData(sandbox), std::vector<std::string>{ImageOf(guid)});
  const std::string stored = maker->Contents(sandbox);
  // The same output means the same GUID: the second run has to read what the first one stored, not
  // make another.
  EXPECT_EQ(run_on(sandbox).out, run.out);
  EXPECT_EQ(maker->Contents(sandbox), stored);  // a later run writes nothing
}

// Turns one line into one value: "00FF" gives the two bytes 00 and FF. An empty line gives an
// empty value, which is also how SQLite's hex() shows a NULL, while empty input gives no values at
// all.
std::vector<std::string> BytesOfHexLines(const std::string& lines) {
  std::vector<std::string> values;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    std::string bytes;
    // Written as i + 1 < size so that an empty line doesn't wrap around below zero. A single digit
    // left at the end is dropped.
    for (std::size_t i = 0; i + 1 < line.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    }
    values.push_back(bytes);
  }
  return values;
}

// The engine's own parts come from `form`: the type of a column and the literal for bytes. With
// SQLite's form, a lone "Data" field holding the bytes 00 01 would give CREATE TABLE scid ("Data"
// BLOB); INSERT INTO scid VALUES (x'0001');
std::string TableSql(const TableSpec& spec, const SqlForm& form) {
  std::string columns;
  for (const Column& column : spec.columns) {
    // Throws instead of ignoring the length, since the table would otherwise not be the one that
    // the case describes. A size on a text column is left to form.type.
    if (column.size != 0 && column.type == ColumnType::kBytes) {
      throw std::invalid_argument("no declared length of bytes in SQL");
    }
    columns += (columns.empty() ? "" : ", ") + SqlName(column.name) + " " + form.type(column);
    if (column.required) columns += " NOT NULL";
    // Tests whether there is a default, not whether it is empty: a fill of "" gives DEFAULT ''.
    // The value is quoted for integers too, so a fill of "1" gives DEFAULT '1' and the engine
    // converts it.
    if (column.fill) columns += " DEFAULT " + SqlText(*column.fill);
  }
  // The key is a clause of the table, after the last column, as it may span several columns.
  if (std::string key = KeyList(spec.columns); !key.empty()) columns += ", " + key;
  std::string sql = "CREATE TABLE scid (" + columns + ");";
  // One statement for each record, in the order given, on which the case without a key relies: its
  // first record is the one to be shown.
  for (const std::vector<Value>& record : spec.records) {
    std::string values;
    // The statement names no columns, so a record needs a value for every column, in the same
    // order. A longer record would index past the end of spec.columns.
    for (std::size_t i = 0; i < record.size(); ++i) {
      values += i == 0 ? "" : ", ";
      // A blank becomes NULL, whereas an empty string goes on to the branches below and stays a
      // value of length 0; the cases "blank" and "no_bytes" depend on the difference.
      if (!record[i]) {
        values += "NULL";
      } else if (spec.columns[i].type == ColumnType::kBytes) {
        values += form.bytes(*record[i]);
      } else if (spec.columns[i].type == ColumnType::kInteger) {
        // Goes in unquoted, so the text must itself be a valid SQL number.
        values += *record[i];
      } else {
        // Covers untyped columns too: the quoted literal is what makes SQLite hold a text value in
        // the case "text_value".
        values += SqlText(*record[i]);
      }
    }
    // The closing semicolon lets a caller append further statements, as the SQLite maker does with
    // its triggers.
    sql += " INSERT INTO scid VALUES (" + values + ");";
  }
  return sql;
}

}  // namespace orvantis::test
