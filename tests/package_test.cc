// SPDX-License-Identifier: MIT
// The Debian packages, as a user would get them: lintian's verdict, what each
// package declares, and the programs run from the unpacked packages on a SQLite
// and a Paradox table.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <regex>
#include <set>

#include "paradox_tables.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

// Queries the built .deb files through the system's packaging tools, then runs programs extracted
// from them. PackageTest gathers the files in SetUp and indexes them by declared name; without a
// folder or any package its tests skip instead of failing. UnpackedTest adds a step to that
// set-up: it extracts the whole set into a single temporary tree, so the programs find files of
// other packages beside them, as after an installation. Its program tests then combine that tree
// with a fresh Sandbox for the data.
const std::string kPackages = ORVANTIS_PACKAGES_DIR;

// Sets PATH and the locale itself, so the text matches below do not depend on the language of the
// machine. The time limit covers lintian going over all packages in a single call.
RunResult Tool(std::vector<std::string> argv) {
  RunOptions options;
  options.argv = std::move(argv);
  options.env = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"LC_ALL", "C.UTF-8"}};
  options.timeout_seconds = 500;
  return RunProgram(options);
}

std::vector<std::string> DebFiles() {
  std::vector<std::string> debs;
  if (DIR* dir = opendir(kPackages.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      // The length test keeps size() - 4 from wrapping around for short names such as "." and
      // "..", and passes over a file named just ".deb".
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".deb") == 0) {
        debs.push_back(kPackages + "/" + name);
      }
    }
    closedir(dir);
  }
  // readdir promises no order; sorting keeps lintian's arguments and output the same from run to
  // run.
  std::sort(debs.begin(), debs.end());
  return debs;
}

// Cuts the newline that dpkg-deb prints after the value. For empty output find_last_not_of returns
// npos, and npos + 1 wraps to 0, which gives "". A failed call marks the test as failed but still
// returns what was printed.
std::string Field(const std::string& deb, const std::string& field) {
  RunResult run = Tool({"/usr/bin/dpkg-deb", "--field", deb, field});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out.substr(0, run.out.find_last_not_of('\n') + 1);
}

class PackageTest : public testing::Test {
 protected:
  void SetUp() override {
    if (kPackages.empty())
      GTEST_SKIP() << "no packages folder given to CMake (ORVANTIS_PACKAGES_DIR)";
    debs_ = DebFiles();
    if (debs_.empty()) {
      GTEST_SKIP() << "no packages in " << kPackages
                   << " (cmake --build --preset package && cpack --preset package)";
    }
    // If two files declare the same name, the one later in sorted order stays in the map, while
    // debs_ keeps both.
    for (const std::string& deb : debs_) packages_[Field(deb, "Package")] = deb;
  }

  std::vector<std::string> debs_;
  std::map<std::string, std::string> packages_;  // by package name
};

// Errors fail; each warning must be one that the packaging explains (a
// "- TAG:" line in its comments).
TEST_F(PackageTest, LintianFindsNoErrorAndOnlyExplainedWarnings) {
  // With this option warnings leave the exit code at 0, so they are checked from the output below.
  std::vector<std::string> argv = {"/usr/bin/lintian", "--fail-on", "error"};
  argv.insert(argv.end(), debs_.begin(), debs_.end());
  RunResult lintian = Tool(argv);
  std::cout << "lintian:\n" << lintian.out << lintian.err;
  EXPECT_EQ(lintian.exit_code, 0) << lintian.out << lintian.err;
  std::string packaging = ReadFile(ORVANTIS_SOURCE_DIR "/cmake/Packaging.cmake");
  // From "W: some-package: some-tag detail" this captures "some-tag", and the packaging must then
  // contain "# - some-tag:". Lines of another severity do not match and are passed over.
  static const std::regex kWarning("^W: [^:]+: ([a-z0-9-]+)");
  std::istringstream lines(lintian.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, kWarning)) continue;
    EXPECT_NE(packaging.find("# - " + match[1].str() + ":"), std::string::npos)
        << "a warning that the packaging does not explain: " << line;
  }
}

TEST_F(PackageTest, ModulesNeedTheirLibraryAndThePrograms) {
  // Has to stop the test here: operator[] below would insert an empty path for a missing name.
  ASSERT_EQ(packages_.count("orvantis-guid"), 1u);
  std::string version = Field(packages_["orvantis-guid"], "Version");
  std::string programs = Field(packages_["orvantis-guid"], "Depends");
  EXPECT_NE(programs.find("libstdc++6"), std::string::npos) << "the shared C++ run time";
  EXPECT_NE(programs.find("libsqlite3-0"), std::string::npos) << programs;
  EXPECT_EQ(Field(packages_["orvantis-guid"], "Recommends"), "wl-clipboard | xsel | xclip");
  const std::map<std::string, std::string> modules = {
      {"orvantis-guid-postgresql", "libpq5"},
      {"orvantis-guid-paradox", "pxlib1"},
      {"orvantis-guid-odbc", "libodbc2"},
  };
  for (const auto& [package, library] : modules) {
    ASSERT_EQ(packages_.count(package), 1u) << package;
    std::string depends = Field(packages_[package], "Depends");
    EXPECT_NE(depends.find(library), std::string::npos) << depends;
    // The dependency is on one exact version: for version 1.2 the text sought is "orvantis-guid (=
    // 1.2)".
    EXPECT_NE(depends.find("orvantis-guid (= " + version + ")"), std::string::npos) << depends;
  }
}

class UnpackedTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    // GTEST_SKIP returns only from the base class's SetUp, so the skip has to be tested again
    // here.
    if (IsSkipped()) return;
    for (const std::string& deb : debs_) {
      RunResult unpack = Tool({"/usr/bin/dpkg-deb", "-x", deb, root_.path()});
      ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
    }
  }

  // A run of an unpacked program in `sandbox`.
  RunOptions Run(const Sandbox& sandbox, const std::string& program,
                 std::vector<std::string> args = {}) const {
    // Keeps the sandbox's other options and replaces the whole command line.
    RunOptions options = sandbox.GuidRun("");
    options.argv = {root_ / ("usr/bin/" + program)};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return options;
  }

  TempDir root_;
};

TEST_F(UnpackedTest, EveryPackageHasItsCopyrightAndChangelog) {
  for (const auto& [package, deb] : packages_) {
    struct stat st;
    for (const char* file : {"copyright", "changelog.Debian.gz"}) {
      EXPECT_EQ(stat((root_ / ("usr/share/doc/" + package + "/" + file)).c_str(), &st), 0)
          << package << " " << file;
    }
  }
  std::string paradox = ReadFile(root_ / "usr/share/doc/orvantis-guid-paradox/copyright");
  EXPECT_NE(paradox.find("License: GPL-2+"), std::string::npos);
  for (const char* page : {"man1/orvantis-guid.1.gz", "man1/orvantis-datasource.1.gz",
                           "man5/orvantis-datasources.ini.5.gz"}) {
    struct stat st;
    EXPECT_EQ(stat((root_ / "usr/share/man/" + page).c_str(), &st), 0) << page;
  }
}

TEST_F(UnpackedTest, TheProgramsRunOnASqliteTable) {
  Sandbox sandbox;
  sandbox.WriteDataSources("");
  // The order matters: create-table works on the data source that add has just defined.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"add", "Orvantis", "--dir", sandbox.dir() / "guid", "--create"},
           {"create-table", "Orvantis"}}) {
    RunResult tool = RunProgram(Run(sandbox, "orvantis-datasource", args));
    ASSERT_EQ(tool.exit_code, 0) << tool.err;
  }
  RunResult run = RunProgram(Run(sandbox, "orvantis-guid"));
  std::string guid = ShownGuid(run);
  EXPECT_EQ(run.exit_code, 0);
  // Stops on an empty GUID, since the search in the output of show would then match the bare
  // label.
  ASSERT_NE(guid, "") << run.out;
  EXPECT_NE(guid, kNullText);
  RunResult show = RunProgram(Run(sandbox, "orvantis-datasource", {"show", "Orvantis"}));
  EXPECT_NE(show.out.find("table scid.db: GUID " + guid), std::string::npos) << show.out;
  RunResult version = RunProgram(Run(sandbox, "orvantis-guid", {"--version"}));
  EXPECT_EQ(version.out.rfind("orvantis-guid ", 0), 0u) << version.out;
}

TEST_F(UnpackedTest, TheProgramRunsOnAParadoxTable) {
  Sandbox sandbox;
  MakeParadoxTable(sandbox.TablePath(), Table(kDataOnly));
  RunResult run = RunProgram(Run(sandbox, "orvantis-guid"));
  std::string guid = ShownGuid(run);
  ASSERT_NE(guid, "") << run.out;
  EXPECT_NE(guid, kNullText);
  EXPECT_EQ(ReadParadoxRecords(sandbox.TablePath()).size(), 1u);
  // The table started without records, so the first run had to store this GUID and the second has
  // to read it back.
  EXPECT_EQ(ShownGuid(RunProgram(Run(sandbox, "orvantis-guid"))), guid);
}

}  // namespace
}  // namespace orvantis::test
