// SPDX-License-Identifier: MIT
// A run pays only for the libraries it uses: the program links no database
// client, desktop or line-editing library but SQLite, and a run on a SQLite
// table loads none of them. Builds with the bundled libraries carry SQLite and
// libinih inside the program, and pxlib inside the Paradox module, instead of
// loading them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sandbox.h"

namespace orvantis::test {
namespace {

// The libraries that only modules may load: each engine module's client
// library (the build's list, by soname stem) and the terminal module's libedit.
std::vector<std::string> HeavyLibraries() {
  std::vector<std::string> libraries = BuildList(ORVANTIS_CLIENT_LIBRARIES);
  libraries.push_back("libedit");
  return libraries;
}

// The modules of the build: every engine's (the build's list of them) and the
// terminal's.
std::vector<std::string> Modules() {
  std::vector<std::string> modules;
  for (const std::string& engine : BuildList(ORVANTIS_ENGINE_MODULES)) {
    modules.push_back(engine + ".so");
  }
  modules.push_back("desktop-terminal.so");
  return modules;
}

// The symbol that a module exports, by the kind of module.
std::string EntryOf(const std::string& module) {
  return module.rfind("engine-", 0) == 0 ? "orvantis_engine_entry" : "orvantis_terminal_entry";
}

// SQLite and libinih: shared libraries of the system, or inside the program.
void ExpectSqliteAndInih(const std::string& libraries) {
  const bool bundled = ORVANTIS_BUNDLED_LIBRARIES;
  for (const char* library : {"libsqlite3", "libinih"}) {
    EXPECT_EQ(libraries.find(library) == std::string::npos, bundled) << library << libraries;
  }
}

TEST(LibrariesTest, TheProgramLinksNoHeavyLibrary) {
  RunOptions options;
  options.argv = {"/usr/bin/ldd", BinDir() + "/orvantis-guid"};
  RunResult ldd = RunProgram(options);
  ASSERT_EQ(ldd.exit_code, 0);
  ExpectSqliteAndInih(ldd.out);
  for (const std::string& library : HeavyLibraries()) {
    EXPECT_EQ(ldd.out.find(library), std::string::npos) << ldd.out;
  }
}

// The libraries that a program or module names itself, not those that its
// libraries bring (pxlib's brings ICU, and with it the shared C++ run time).
std::string Needed(const std::string& path) {
  RunOptions options;
  options.argv = {"/usr/bin/readelf", "--dynamic", path};
  RunResult readelf = RunProgram(options);
  EXPECT_EQ(readelf.exit_code, 0) << path;
  return readelf.out;
}

// The client libraries above are those that the engine modules need: a name
// that matched none would let the checks of the program pass whatever it loads.
TEST(LibrariesTest, EachEngineModuleNeedsItsClientLibrary) {
  std::vector<std::string> engines = BuildList(ORVANTIS_ENGINE_MODULES);
  std::vector<std::string> libraries = BuildList(ORVANTIS_CLIENT_LIBRARIES);
  ASSERT_FALSE(engines.empty());
  ASSERT_EQ(engines.size(), libraries.size());
  for (std::size_t i = 0; i < engines.size(); ++i) {
    // pxlib compiled from its tarball is inside its module, not a library it
    // needs (the Paradox module's own test below checks that).
    if (ORVANTIS_BUNDLED_PXLIB && libraries[i] == "libpx") continue;
    std::string needed = Needed(ModuleDir() + "/" + engines[i] + ".so");
    EXPECT_NE(needed.find("Shared library: [" + libraries[i] + "."), std::string::npos)
        << engines[i] << " " << libraries[i] << "\n"
        << needed;
  }
}

// Nothing of C++ crosses to a module, so the executables and the modules each
// carry their own C++ run time where the build asks for it.
TEST(LibrariesTest, EachExecutableAndModuleCarriesItsOwnCppRunTimeWhereAsked) {
  for (const char* program : {"orvantis-guid", "orvantis-datasource"}) {
    bool shared = Needed(BinDir() + "/" + program).find("libstdc++") != std::string::npos;
    EXPECT_EQ(shared, !ORVANTIS_STATIC_RUNTIME) << program;
  }
  for (const std::string& module : Modules()) {
    bool shared = Needed(ModuleDir() + "/" + module).find("libstdc++") != std::string::npos;
    EXPECT_EQ(shared, !ORVANTIS_STATIC_RUNTIME) << module;
  }
}

// A module exports its entry and nothing else: no C++ symbol of it can be
// bound by, or bind to, another part of the process.
TEST(LibrariesTest, AModuleExportsOnlyItsEntry) {
  for (const std::string& module : Modules()) {
    RunOptions options;
    options.argv = {"/usr/bin/nm", "-D", "--defined-only", "--format=just-symbols",
                    ModuleDir() + "/" + module};
    RunResult nm = RunProgram(options);
    ASSERT_EQ(nm.exit_code, 0) << nm.err;
    EXPECT_EQ(nm.out, EntryOf(module) + "\n") << module;
  }
}

// Debian's pxlib brings a desktop's libraries (GLib, libgsf, libxml2, ICU):
// where the build compiles pxlib from its tarball, the Paradox module loads
// none of them, nor Debian's pxlib.
TEST(LibrariesTest, TheParadoxModuleLoadsADesktopsLibrariesOnlyWithDebiansPxlib) {
  RunOptions options;
  options.argv = {"/usr/bin/ldd", ModuleDir() + "/engine-paradox.so"};
  RunResult ldd = RunProgram(options);
  ASSERT_EQ(ldd.exit_code, 0) << ldd.err;
  const bool bundled = ORVANTIS_BUNDLED_PXLIB;
  EXPECT_EQ(ldd.out.find("libpx.so") == std::string::npos, bundled) << ldd.out;
  if (bundled) {
    for (const char* library : {"libgsf", "libglib", "libgobject", "libxml2", "libicu"}) {
      EXPECT_EQ(ldd.out.find(library), std::string::npos) << library << ldd.out;
    }
  }
}

// Whether `pid` is blocked reading its standard input.
bool WaitingForInput(int pid) {
  std::string call = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
  return call.rfind("0 0x0 ", 0) == 0;
}

TEST(LibrariesTest, ARunOnASqliteTableLoadsNoOtherEngine) {
  Sandbox sandbox;
  sandbox.MakeSqliteTable("CREATE TABLE scid (Data BLOB)");
  int answers[2];
  ASSERT_EQ(pipe2(answers, O_CLOEXEC), 0);
  RunOptions options = sandbox.GuidRun("");
  // The child reopens our pipe's reading end before exec; we keep the writing
  // end, so the run waits at its first question with the GUID obtained.
  options.in = {Stream::kFile, "", "/proc/self/fd/" + std::to_string(answers[0])};
  Child child(options);
  close(answers[0]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!WaitingForInput(child.pid()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string maps = ReadFile("/proc/" + std::to_string(child.pid()) + "/maps");
  close(answers[1]);
  RunResult run = child.Wait();
  EXPECT_EQ(run.exit_code, 0);
  ExpectSqliteAndInih(maps);
  for (const std::string& library : HeavyLibraries()) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
  }
  EXPECT_EQ(maps.find("lib/orvantis-guid/"), std::string::npos) << "a module was loaded";
}

}  // namespace
}  // namespace orvantis::test
