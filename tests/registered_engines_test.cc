// SPDX-License-Identifier: MIT
// The registration of the engines against the modules that the build made:
// each engine that this build has as a module loads under the name that its
// registration gives, and serves what its folder says it serves.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "runtime/exception.h"
#include "store/data_source_kinds.h"
#include "store/engine_import.h"

namespace orvantis {
namespace {

std::vector<RegisteredEngine> ModuleEngines() {
  std::vector<RegisteredEngine> engines;
  for (const RegisteredEngine& engine : RegisteredEngines()) {
    if (engine.built && engine.module != nullptr) engines.push_back(engine);
  }
  return engines;
}

class RegisteredEngineTest : public ::testing::TestWithParam<RegisteredEngine> {};

TEST_P(RegisteredEngineTest, ItsModuleLoadsAndServesItsKind) {
  const RegisteredEngine& engine = GetParam();
  EngineModule module = LoadEngine(EngineModuleNamed(engine.name));
  const DataSourceKind* kind = engine.facts->kind;
  if (kind == nullptr) return;  // table files only, each opened by its content
  // A kind whose data is told by a connection: its engine refuses one with a
  // password before the tool keeps it.
  for (const WhereSetting& where : kind->where) {
    if (where.key == nullptr || std::string_view(where.key) != "connection") continue;
    DataSource source;
    source.name = "Probe";
    source.type = kind->type;
    source.Set("connection", "password=secret");  // as libpq and ODBC alike read it
    EXPECT_THROW(module.CheckSettings(source), Exception) << engine.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Build, RegisteredEngineTest, ::testing::ValuesIn(ModuleEngines()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvantis
