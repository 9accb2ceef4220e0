// SPDX-License-Identifier: MIT
// The Paradox engine module, loaded as the program loads it: with a scripted
// table password prompt in place of the terminal, the prompt is asked again
// after a wrong password, and pxlib never reads a protected table without the
// right one; tables of other software read as Debian's pxlib reads them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "paradox_tables.h"
#include "runtime/exception.h"
#include "sandbox.h"
#include "store/data_source_kinds.h"
#include "store/engine.h"
#include "store/engine_import.h"

namespace orvantis::test {
namespace {

// Opens password-protected tables through the engine's own interface, without starting a program.
// ScriptedPrompts replies from a list and logs each question; once the list is used up it cancels,
// so repeated questions still come to an end. The tests pass it to OpenFile, work with the
// returned Cursor or catch the EDBEngineError, and then compare the file with the bytes it had
// before.
class ScriptedPrompts : public TerminalPrompts {
 public:
  // Each answer in turn; nothing stands for a cancel.
  explicit ScriptedPrompts(std::vector<std::optional<std::string>> answers)
      : answers_(std::move(answers)) {}

  bool AskLoginPassword(std::string_view, std::string_view, Secret*) override { return false; }
  bool AskTablePassword(std::string_view table, bool again, Secret* password) override {
    // Logged before the answer is looked up, so cancelled questions count too, and the current
    // answer is at asked.size() - 1.
    asked.push_back(std::string(table) + (again ? " again" : ""));
    if (asked.size() > answers_.size() || !answers_[asked.size() - 1]) return false;
    // An empty answer appends nothing but still returns true: "" is a wrong password, whereas
    // nullopt is a cancel.
    for (char c : *answers_[asked.size() - 1]) password->Append(c);
    return true;
  }

  std::vector<std::string> asked;

 private:
  std::vector<std::optional<std::string>> answers_;
};

EngineModule Engine() { return LoadEngine(EngineModuleNamed("paradox")); }

TEST(ParadoxEngineTest, AProtectedTableAsksForItsPasswordUntilItIsRight) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> answers;
    std::vector<std::string> asked;
    bool opens;
  };
  const Case cases[] = {
      {"right at once", {"geheim"}, {"scid.db"}, true},
      {"wrong, then right", {"Geheim", "geheim"}, {"scid.db", "scid.db again"}, true},
      {"cancelled", {std::nullopt}, {"scid.db"}, false},
      {"wrong, then cancelled", {"", std::nullopt}, {"scid.db", "scid.db again"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir / "scid.db";
    MakeParadoxTable(path, Table(kDataOnly, {CountingImage()}, "geheim"));
    std::string before = ReadFile(path);
    ScriptedPrompts prompts(c.answers);
    // Both outcomes share this block: an unexpected success fails on EXPECT_TRUE(c.opens), an
    // unexpected error on EXPECT_FALSE(c.opens) in the handler.
    try {
      std::unique_ptr<Cursor> cursor = Engine().OpenFile(path, {&prompts});
      EXPECT_TRUE(c.opens);
      FieldValue value = cursor->Read(0);
      EXPECT_EQ(std::string(value.head.begin(), value.head.end()), CountingImage());
      cursor->Close();
    } catch (const EDBEngineError& failure) {
      EXPECT_FALSE(c.opens);
      EXPECT_EQ(failure.Message(),
                "Table " + path + " is protected by a password, and none was given");
    }
    // For "wrong, then right" this is "scid.db" and then "scid.db again": the prompt gets the file
    // name without its folder, and the flag is set from the second question on.
    EXPECT_EQ(prompts.asked, c.asked);
    EXPECT_EQ(ReadFile(path), before);
  }
}

// With the right password an empty protected table is still not written.
TEST(ParadoxEngineTest, AnEmptyProtectedTableIsNotWritten) {
  TempDir dir;
  std::string path = dir / "scid.db";
  MakeParadoxTable(path, Table(kDataOnly, {}, "geheim"));
  std::string before = ReadFile(path);
  ScriptedPrompts prompts({"geheim"});
  std::unique_ptr<Cursor> cursor = Engine().OpenFile(path, {&prompts});
  ASSERT_TRUE(cursor->IsEmpty());
  // The password is right and the append may begin; the refusal is expected only from Append
  // itself.
  ASSERT_TRUE(cursor->BeginAppendIfEmpty());
  try {
    cursor->Append(0, Binary16{});
    ADD_FAILURE() << "stored a record";
  } catch (const EDBEngineError& failure) {
    EXPECT_EQ(failure.Message(),
              "Cannot store a record in table " + path + ": it is protected by a password");
  }
  // Closed before the comparison, so a write made while closing would be noticed as well.
  cursor->Close();
  EXPECT_EQ(ReadFile(path), before);
}

// The tables of other software that open without a password: each reads
// through the engine with the field names, field sizes and first record that
// Debian's pxlib (which the tests link; the engine's may be built from the
// tarball) reads from it.
class ParadoxForeignTableTest : public testing::TestWithParam<const char*> {};

TEST_P(ParadoxForeignTableTest, ReadsAsDebiansPxlibReadsIt) {
  const std::string fixtures = ORVANTIS_FIXTURES_DIR "/paradox";
  struct stat st;
  if (std::string(ORVANTIS_FIXTURES_DIR).empty() || stat(fixtures.c_str(), &st) != 0) {
    GTEST_SKIP() << "no fixtures in '" << fixtures << "' (ORVANTIS_FIXTURES_DIR)";
  }
  TempDir dir;
  const std::string path = dir / "scid.db";
  WriteFile(path, ReadFile(fixtures + "/" + GetParam()));
  const std::vector<ParadoxFieldSpec> fields = ReadParadoxFields(path);
  const std::vector<std::string> records = ReadParadoxRecords(path);

  std::unique_ptr<Cursor> cursor = Engine().OpenFile(path, {});
  ASSERT_EQ(cursor->Fields().size(), fields.size());
  EXPECT_EQ(cursor->IsEmpty(), records.empty());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(fields[i].name);
    EXPECT_EQ(cursor->Fields()[i].name, fields[i].name);
    const auto length = static_cast<std::size_t>(fields[i].length);
    if (!records.empty()) {
      FieldValue value = cursor->Read(i);
      EXPECT_EQ(value.length, length);
      std::string expected = records[0].substr(offset, length);
      std::size_t shown = std::min<std::size_t>(length, value.head.size());
      EXPECT_EQ(Hex(std::string(value.head.begin(), value.head.begin() + shown)),
                Hex(expected.substr(0, shown)));
      EXPECT_EQ(value.blank, expected.find_first_not_of('\0') == std::string::npos);
    }
    offset += length;
  }
  cursor->Close();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParadoxForeignTableTest,
                         testing::Values("bytes.db", "date35.db", "indexed.db", "paradox-ascii.db",
                                         "primary.db", "CUSTOMER.DB", "County.DB", "ORDERS.DB",
                                         "STORE.DB", "TypSammlung.DB"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

}  // namespace
}  // namespace orvantis::test
