// SPDX-License-Identifier: MIT
// The Paradox engine module with a scripted table password prompt in place of
// the terminal: the prompt is asked again after a wrong password, and pxlib
// never reads a protected table without the right one.

#include <gtest/gtest.h>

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

class ScriptedPrompts : public TerminalPrompts {
 public:
  // Each answer in turn; nothing stands for a cancel.
  explicit ScriptedPrompts(std::vector<std::optional<std::string>> answers)
      : answers_(std::move(answers)) {}

  bool AskLoginPassword(std::string_view, std::string_view, Secret*) override { return false; }
  bool AskTablePassword(std::string_view table, bool again, Secret* password) override {
    asked.push_back(std::string(table) + (again ? " again" : ""));
    if (asked.size() > answers_.size() || !answers_[asked.size() - 1]) return false;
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
  ASSERT_TRUE(cursor->BeginAppendIfEmpty());
  try {
    cursor->Append(0, Binary16{});
    ADD_FAILURE() << "stored a record";
  } catch (const EDBEngineError& failure) {
    EXPECT_EQ(failure.Message(),
              "Cannot store a record in table " + path + ": it is protected by a password");
  }
  cursor->Close();
  EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
}  // namespace orvantis::test
