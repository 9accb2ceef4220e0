// SPDX-License-Identifier: MIT
#include "identifier/stored_guid.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "sandbox.h"
#include "store/sqlite/sqlite_engine.h"

namespace orvantis {
namespace {

// A generator that fails cannot be provoked for real.
class FailingGenerator : public GuidGenerator {
 public:
  // The cast makes the code negative, which CreateGuid takes as failure.
  std::int32_t Generate(Guid*) const override { return static_cast<std::int32_t>(0x80004005u); }
};

EngineServices WithSqlite() {
  EngineServices services;
  services.open_sqlite_file = &sqlite::OpenSqliteTable;
  return services;
}

TEST(ObtainStoredGuidTest, AFailedGeneratorGivesTheNullGuidAndStoresNothing) {
  test::Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  setenv("ORVANTIS_DATASOURCES", sandbox.DataSourceFile().c_str(), 1);
  // The table exists but is empty, so the generator is asked; its failure returns before
  // AppendIfEmpty, which is why the count stays 0.
  EXPECT_EQ(ObtainStoredGuid(FailingGenerator(), WithSqlite()), kNullGuid);
  EXPECT_EQ(sandbox.Query("SELECT count(*) FROM scid"), "0\n");
  Guid fresh = ObtainStoredGuid(SystemGuidGenerator(), WithSqlite());
  EXPECT_NE(fresh, kNullGuid);  // a later run tries again
  // With a record present the generator is not called, so even a failing one gives back the GUID
  // stored by the run before.
  EXPECT_EQ(ObtainStoredGuid(FailingGenerator(), WithSqlite()), fresh);
  // The environment belongs to the whole process, so later tests would otherwise inherit this
  // setting.
  unsetenv("ORVANTIS_DATASOURCES");
}

}  // namespace
}  // namespace orvantis
