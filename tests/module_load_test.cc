// SPDX-License-Identifier: MIT
// A data source whose engine module cannot be used: the run tells which
// module file it is and which package holds it, and where a name was looked
// up it does not claim the module's data sources were asked.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "sandbox.h"

namespace orvantis::test {
namespace {

// What stands where the program looks for engine-postgresql.so.
struct ModuleCase {
  const char* name;
  const char* module_file;  // a module of the tests' build to copy there; "" for none
  const char* text;         // else this text, when not empty
  bool opens;               // whether the system opens it as a shared object
  const char* why;          // what the failure says after naming the file
};

void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

class ModuleLoadTest : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleLoadTest, TheFailureNamesTheModuleFileAndItsPackage) {
  const ModuleCase& c = GetParam();
  Sandbox sandbox;
  sandbox.WriteDataSources("[Orvantis]\ntype = POSTGRESQL\nconnection = host=/nonexistent\n");
  const std::filesystem::path bin = sandbox.dir() / "bin";
  const std::filesystem::path modules = sandbox.dir() / "lib/orvantis-guid";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(modules);
  const std::string program = bin / "orvantis-guid";
  WriteFile(program, ReadFile(BinDir() + "/orvantis-guid"));
  chmod(program.c_str(), 0755);
  const std::string module = modules / "engine-postgresql.so";
  if (*c.module_file != '\0') {
    WriteFile(module, ReadFile(std::string(ORVANTIS_TEST_MODULE_DIR) + "/" + c.module_file));
  } else if (*c.text != '\0') {
    WriteFile(module, c.text);
  }
  RunOptions options = sandbox.GuidRun("");
  options.argv = {program};
  RunResult run = RunProgram(options);
  // The module folder as the program finds it, from its own path.
  const std::string shown = sandbox.dir() / "bin/../lib/orvantis-guid/engine-postgresql.so";
  const std::string named =
      c.opens ? "Module " + shown + " "
              : "Cannot load module " + shown + " of the package orvantis-guid-postgresql: ";
  EXPECT_EQ(run.out.rfind(named, 0), 0u) << run.out;
  EXPECT_NE(run.out.find(c.why, named.size()), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("libpq"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ModuleLoadTest,
    ::testing::Values(ModuleCase{"absent", "", "", false, "No such file"},
                      ModuleCase{"not_a_module", "", "not a shared object\n", false,
                                 "engine-postgresql.so: "},
                      ModuleCase{"its_library_absent", "test-needs-vanishing-library.so", "", false,
                                 "liborvantis_test_vanishing.so: cannot open"},
                      ModuleCase{"of_another_build", "test-foreign-engine.so", "", true,
                                 "does not belong to this build of the program"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvantis::test
