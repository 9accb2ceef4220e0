// SPDX-License-Identifier: MIT
#include "store/table.h"

#include <gtest/gtest.h>

#include <functional>

#include "runtime/exception.h"
#include "store/memory_store.h"

namespace orvantis {
namespace {

using Journal = std::vector<std::string>;

// The two values differ in each byte, the first being 1 against 0xa0, so a read that gives the
// wrong one cannot pass.
constexpr Binary16 kOurs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr Binary16 kTheirs = {0xa0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The GUID table's shape: a key the engine fills and the 16-byte field.
MemoryTable GuidTable() {
  MemoryTable table;
  // The values are name, required, read-only and the reason a GUID does not fit. ID is index 0 and
  // Data index 1, which Store(1, ...) and records[0][1] below rely on.
  table.fields = {{"ID", false, true, ""}, {"Data", false, false, ""}};
  return table;
}

// The connection keeps a pointer to `table`, so the caller's MemoryTable must outlive the TTable;
// the tests declare it first for that reason. With the connection handed over, no database name is
// needed.
std::unique_ptr<TTable> OpenOn(MemoryTable& table) {
  auto opened = std::make_unique<TTable>(
      std::make_unique<MemoryConnection>(std::map<std::string, MemoryTable*>{{"scid", &table}}));
  opened->SetTableName("scid");
  opened->Open();
  return opened;
}

TEST(TableTest, StoresTheFirstRecordInTheLayersOrder) {
  MemoryTable memory = GuidTable();
  auto table = OpenOn(memory);
  ASSERT_TRUE(table->IsEmpty());
  // The field object lives until Close(), so the reference may be taken before the append begins
  // and used after it.
  TField& data = table->FieldByName("data");  // names are matched regardless of case
  ASSERT_TRUE(table->AppendIfEmpty());
  data.SetData(kOurs);
  table->Post();
  ASSERT_TRUE(table->FlushBuffers());
  table->Close();

  // Post() accounts for "append Data" and FlushBuffers() for "commit". IsEmpty() leaves no entry.
  EXPECT_EQ(memory.journal, (Journal{"open", "begin", "append Data", "commit", "close"}));
  ASSERT_EQ(memory.records.size(), 1u);
  // ID is read-only, so the layer sends no value for it, and this store leaves it blank.
  EXPECT_TRUE(memory.records[0][0].blank);
  EXPECT_EQ(memory.records[0][1].head, kOurs);
}

TEST(TableTest, ARecordStoredSinceTheOpenIsCurrentAndNothingIsBegun) {
  MemoryTable memory = GuidTable();
  auto table = OpenOn(memory);
  ASSERT_TRUE(table->IsEmpty());
  // Plays the other program: the record goes straight into the store, after the table was seen
  // empty and before the append.
  memory.Store(1, kTheirs);

  EXPECT_FALSE(table->AppendIfEmpty());
  Binary16 read{};
  ASSERT_TRUE(table->FieldByName("Data").GetData(&read));
  EXPECT_EQ(read, kTheirs);
  // The append gave false without setting `inserting_`, so Post() stops before it reaches the
  // engine and the count below stays at one.
  EXPECT_THROW(table->Post(), EDatabaseError);
  table->Close();
  EXPECT_EQ(memory.records.size(), 1u);
}

TEST(TableTest, ACloseDropsARecordBegunButNotStored) {
  MemoryTable memory = GuidTable();
  auto table = OpenOn(memory);
  ASSERT_TRUE(table->AppendIfEmpty());
  table->FieldByName("Data").SetData(kOurs);
  table->Post();
  // The record was posted but never flushed, so the store holds nothing after this.
  table->Close();
  table->Close();  // a second close is no failure

  EXPECT_TRUE(memory.records.empty());
  // Refused because the table is closed: FlushBuffers() asks for the open cursor before it looks
  // at `posted_`.
  EXPECT_THROW(table->FlushBuffers(), EDatabaseError);
}

TEST(TableTest, ReadsTheStoredGuid) {
  MemoryTable memory = GuidTable();
  memory.Store(1, kTheirs);
  auto table = OpenOn(memory);
  Binary16 read{};
  EXPECT_FALSE(table->IsEmpty());
  EXPECT_FALSE(table->FieldByName("Data").IsNull());
  ASSERT_TRUE(table->FieldByName("Data").GetData(&read));
  EXPECT_EQ(read, kTheirs);
  // Store(1, ...) filled only Data, so the same record has a blank field to read. Blank is an
  // answer, not a failure: GetData() gives false and does not throw.
  EXPECT_TRUE(table->FieldByName("ID").IsNull());
  EXPECT_FALSE(table->FieldByName("ID").GetData(&read));
}

// The table is asked for once: the existence test opens it, and the open
// takes that cursor, so that a server answers both in one round trip.
struct Lookup {
  const char* name;
  bool present;
  std::function<void(TTable&)> act;
  Journal journal;  // what the table's cursors were asked
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's bytes.
void PrintTo(const Lookup& lookup, std::ostream* out) { *out << lookup.name; }

class TableLookupTest : public testing::TestWithParam<Lookup> {};

TEST_P(TableLookupTest, AsksForTheTableOnce) {
  const Lookup& lookup = GetParam();
  MemoryTable memory = GuidTable();
  std::map<std::string, MemoryTable*> tables;
  if (lookup.present) tables["scid"] = &memory;
  Journal asked;
  // Two journals are kept apart: `asked` takes the table names looked up on the connection,
  // `memory.journal` what was done to the table once found.
  TTable table(std::make_unique<MemoryConnection>(tables, &asked));
  table.SetTableName("scid");
  lookup.act(table);
  // Holds for the absent table too: its one miss is one question.
  EXPECT_EQ(asked, Journal{"scid"});
  // Compared while `table` is still alive, so "close" appears only in the cases that call Close()
  // themselves.
  EXPECT_EQ(memory.journal, lookup.journal);
}

void ExistsThenOpen(TTable& t) {
  ASSERT_TRUE(t.Exists());
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  // With the table open, Exists() answers from `cursor_`; a second lookup here would put "scid"
  // into `asked` twice.
  EXPECT_TRUE(t.Exists());
  t.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Layer, TableLookupTest,
    testing::Values(Lookup{"ExistsThenOpen", true, ExistsThenOpen, {"open", "close"}},
                    Lookup{"OpenAlone",
                           true,
                           [](TTable& t) {
                             t.Open();
                             // Returns at once because `cursor_` is set, so the journal keeps a
                             // single "open".
                             t.Open();
                           },
                           {"open"}},
                    Lookup{"ExistsTwice",
                           true,
                           [](TTable& t) {
                             ASSERT_TRUE(t.Exists());
                             ASSERT_TRUE(t.Exists());
                             // Takes the cursor that the first Exists() left in `found_`; the
                             // second call only saw that it was there.
                             t.Open();
                           },
                           {"open"}},
                    // A table found but never opened is still let go by the close.
                    Lookup{"ExistsThenClose",
                           true,
                           [](TTable& t) {
                             ASSERT_TRUE(t.Exists());
                             t.Close();
                           },
                           {"open", "close"}},
                    Lookup{"Absent", false, [](TTable& t) { EXPECT_FALSE(t.Exists()); }, {}}),
    [](const testing::TestParamInfo<Lookup>& info) { return info.param.name; });

TEST(TableTest, OpeningAnAbsentTableSaysSo) {
  // The map has no tables, so the lookup gives null and Open() turns that into the failure.
  TTable table(std::make_unique<MemoryConnection>(std::map<std::string, MemoryTable*>{}));
  table.SetTableName("scid");
  try {
    table.Open();
    FAIL() << "no failure";
  } catch (const EDatabaseError& failure) {
    EXPECT_EQ(failure.Message(), "Table 'scid' not found");
  }
}

// The layer's own checks: each refuses with its message, and before it asks
// the engine for anything that it would have to undo.
struct Refusal {
  const char* name;
  std::function<void(MemoryTable&)> lay_out;
  std::function<void(TTable&)> act;
  const char* message;
  Journal journal;  // what the engine was asked, the refusal included
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class TableRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(TableRefusalTest, RefusesWithItsMessage) {
  const Refusal& refusal = GetParam();
  MemoryTable memory = GuidTable();
  refusal.lay_out(memory);
  // Counted after the layout, since some cases put a record in first. The count must be the same
  // once the table is closed.
  const std::size_t records = memory.records.size();
  auto table = OpenOn(memory);
  try {
    refusal.act(*table);
    // FAIL() returns from the test and throws nothing, so the handler below sees only failures
    // raised by the layer.
    FAIL() << "no failure; expected: " << refusal.message;
  } catch (const EDatabaseError& failure) {
    EXPECT_EQ(failure.Message(), refusal.message);
  }
  // Compared ahead of the Close() below, which would add "close" to the journal. Only the
  // ClosedTable case expects that entry, because it closes the table itself.
  EXPECT_EQ(memory.journal, refusal.journal);
  table->Close();
  EXPECT_EQ(memory.records.size(), records) << "a refused write stored a record";
}

void Nothing(MemoryTable&) {}

// The first cell stands for ID and is left at its default, so `value` lands at index 1, the Data
// field that ReadGuid() reads.
void WithValue(MemoryTable& table, FieldValue value) { table.records.push_back({{}, value}); }

FieldValue Text() {
  FieldValue value = StoredBytes(kTheirs);
  // The bytes remain those of kTheirs, so the kind alone brings the refusal.
  value.unsuitable_kind = "text";
  return value;
}

FieldValue Bytes(std::size_t length) {
  FieldValue value = StoredBytes(kTheirs);
  // Only the length changes, while `head` keeps its 16 bytes. The cases use 15 and 17, one on each
  // side of 16, so a check that caught only short values would fail.
  value.length = length;
  return value;
}

void ReadGuid(TTable& table) {
  Binary16 guid;
  table.FieldByName("Data").GetData(&guid);
}

// Different steps refuse in different cases: for "ID" SetData() throws and Post() is not reached,
// while for "Data" with a blank required field Post() throws.
void Write(TTable& table, const char* field) {
  ASSERT_TRUE(table.AppendIfEmpty());
  table.FieldByName(field).SetData(kOurs);
  table.Post();
}

// Each journal shows how far a case got before the refusal: "open" alone means that no append was
// begun, "begin" that the layer refused after it, and only PostTwice gets as far as an append,
// through its first Post().
INSTANTIATE_TEST_SUITE_P(
    Layer, TableRefusalTest,
    testing::Values(Refusal{"ReadOnlyTable",
                            [](MemoryTable& t) { t.read_only = true; },
                            [](TTable& t) { t.AppendIfEmpty(); },
                            "Cannot modify a read-only dataset",
                            {"open"}},
                    Refusal{"FieldNotFound",
                            Nothing,
                            [](TTable& t) { t.FieldByName("Guid"); },
                            "Field 'Guid' not found",
                            {"open"}},
                    Refusal{"FieldNameWithAControlByte",
                            Nothing,
                            [](TTable& t) { t.FieldByName("Da\nta"); },
                            "Field 'Da\\x0Ata' not found",
                            {"open"}},
                    Refusal{"FieldThatCannotHoldAGuid",
                            [](MemoryTable& t) { t.fields[1].unsuitable = "it holds text"; },
                            [](TTable& t) { t.FieldByName("Data"); },
                            "Field 'Data' cannot hold a GUID: it holds text",
                            {"open"}},
                    Refusal{"ComputedField",
                            Nothing,
                            [](TTable& t) { Write(t, "ID"); },
                            "Field 'ID' cannot be modified",
                            {"open", "begin"}},
                    Refusal{"RequiredFieldLeftBlank",
                            [](MemoryTable& t) {
                              // Owner gets index 2, while Write() sets index 1. Post() passes ID,
                              // which is not required, and Data, which is set, then stops at Owner
                              // before the engine is asked to append.
                              t.fields.push_back({"Owner", true, false, ""});
                            },
                            [](TTable& t) { Write(t, "Data"); },
                            "Field 'Owner' must have a value",
                            {"open", "begin"}},
                    Refusal{"PostWithoutAValue",
                            Nothing,
                            [](TTable& t) {
                              ASSERT_TRUE(t.AppendIfEmpty());
                              // Neither field of GuidTable() is required, so the check of each
                              // field passes and the later check for a missing value refuses.
                              t.Post();
                            },
                            "Record has no value to store",
                            {"open", "begin"}},
                    Refusal{"PostWithoutAppend",
                            Nothing,
                            [](TTable& t) { t.Post(); },
                            "Dataset not in edit or insert mode",
                            {"open"}},
                    Refusal{"PostTwice",
                            Nothing,
                            [](TTable& t) {
                              Write(t, "Data");
                              // The first Post() cleared `inserting_`, so this one is refused and
                              // the journal holds one "append Data", not two.
                              t.Post();
                            },
                            "Dataset not in edit or insert mode",
                            {"open", "begin", "append Data"}},
                    Refusal{"ValueOfAnotherKind",
                            [](MemoryTable& t) { WithValue(t, Text()); },
                            ReadGuid,
                            "Field 'Data' holds a text value, not the 16 bytes of a GUID",
                            {"open"}},
                    Refusal{"ValueTooShort",
                            [](MemoryTable& t) { WithValue(t, Bytes(15)); },
                            ReadGuid,
                            "Field 'Data' holds 15 bytes, not the 16 bytes of a GUID",
                            {"open"}},
                    Refusal{"ValueTooLong",
                            [](MemoryTable& t) { WithValue(t, Bytes(17)); },
                            ReadGuid,
                            "Field 'Data' holds 17 bytes, not the 16 bytes of a GUID",
                            {"open"}},
                    Refusal{"ClosedTable",
                            Nothing,
                            [](TTable& t) {
                              t.Close();
                              t.IsEmpty();
                            },
                            "Cannot perform this operation on a closed dataset",
                            {"open", "close"}}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace
}  // namespace orvantis
