// SPDX-License-Identifier: MIT
// The module boundary in one process: an engine exported through the real
// C tables (engine_export.cc) and imported by the program's side
// (engine_import.cc), as a module's entry hands it over.

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "runtime/exception.h"
#include "store/engine_export.h"
#include "store/engine_import.h"

namespace orvantis {
namespace {

int live_cursors = 0;

// A cursor whose fields cannot be listed: the program's wrapper fails while
// it takes the cursor over.
class UnlistableCursor : public Cursor {
 public:
  UnlistableCursor() { ++live_cursors; }
  ~UnlistableCursor() override { --live_cursors; }
  const std::vector<FieldDef>& Fields() const override {
    throw EDBEngineError("the fields cannot be listed");
  }
  bool IsEmpty() override { return true; }
  FieldValue Read(std::size_t) override { return {}; }
  bool ReadOnly() const override { return false; }
  bool BeginAppendIfEmpty() override { return false; }
  void Append(std::size_t, const Binary16&) override {}
  bool Commit() override { return false; }
  void Close() override {}
};

// Every table but "absent" is present, and cannot be listed.
class UnlistableConnection : public Connection {
 public:
  std::unique_ptr<Cursor> FindTable(const std::string& table_name) override {
    if (table_name == "absent") return nullptr;
    return std::make_unique<UnlistableCursor>();
  }
};

// The engine's answer to a data source by its name.
std::unique_ptr<Connection> ConnectByName(const DataSource& source, const EngineServices&) {
  if (source.name == "out of memory") throw std::bad_alloc();
  return std::make_unique<UnlistableConnection>();
}

const EngineModule& Engine() {
  static const EngineModule engine = [] {
    EngineFunctions functions;
    functions.connect = &ConnectByName;
    const OrvModule* module = ExportEngine(functions);
    return EngineModule(*static_cast<const OrvEngineMethods*>(module->methods));
  }();
  return engine;
}

DataSource Named(const std::string& name) {
  DataSource source;
  source.name = name;
  return source;
}

// The engine's allocation failure is the program's own: the console shows
// "Out of memory", not the run time's name of the exception.
TEST(EngineImportTest, AModulesOutOfMemoryIsTheProgramsOwn) {
  try {
    Engine().Connect(Named("out of memory"), EngineServices{});
    FAIL() << "no failure";
  } catch (const std::bad_alloc& failure) {
    EXPECT_STREQ(failure.what(), "Out of memory");
    EXPECT_NE(dynamic_cast<const EOutOfMemory*>(&failure), nullptr);
  }
}

// A cursor that the program's side fails to take over is released all the
// same, and the failure is the engine's.
TEST(EngineImportTest, ACursorThatCannotBeWrappedIsReleased) {
  std::unique_ptr<Connection> connection = Engine().Connect(Named("unlistable"), EngineServices{});
  try {
    connection->FindTable("scid");
    FAIL() << "no failure";
  } catch (const EDBEngineError& failure) {
    EXPECT_EQ(failure.Message(), "the fields cannot be listed");
  }
  EXPECT_EQ(live_cursors, 0);
}

// An absent table crosses as no cursor, not as a failure or an empty one.
TEST(EngineImportTest, AnAbsentTableCrossesAsNone) {
  std::unique_ptr<Connection> connection = Engine().Connect(Named("unlistable"), EngineServices{});
  EXPECT_EQ(connection->FindTable("absent"), nullptr);
  EXPECT_EQ(live_cursors, 0);
}

// A table of functions of another version is refused before anything later
// in it is called.
OrvStatus ConnectWithOldTable(const OrvDataSource*, const OrvPrompts*, OrvConnection** connection,
                              OrvFailure*) {
  static constexpr OrvConnectionMethods kOld = {ORV_INTERFACE_VERSION - 1, nullptr, nullptr};
  static OrvConnection old_connection = {&kOld};
  *connection = &old_connection;
  return ORV_OK;
}

TEST(EngineImportTest, ATableOfAnotherVersionIsRefused) {
  const OrvEngineMethods methods = {
      ORV_INTERFACE_VERSION, &ConnectWithOldTable, nullptr, nullptr, nullptr, nullptr};
  EngineModule engine(methods);
  try {
    engine.Connect(Named("old"), EngineServices{});
    FAIL() << "no failure";
  } catch (const Exception& failure) {
    EXPECT_EQ(failure.Message(),
              "An engine's object has a table of functions of interface version " +
                  std::to_string(ORV_INTERFACE_VERSION - 1) + ", not " +
                  std::to_string(ORV_INTERFACE_VERSION));
  }
}

}  // namespace
}  // namespace orvantis
