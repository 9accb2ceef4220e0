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
#include <sstream>

#include "paradox_tables.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

// Collects the .deb files of one folder, reads their control fields with dpkg-deb and maps each
// package name to its file, afresh for each test. Tests on this first fixture give the files to
// lintian or compare the declared fields with the build's lists of engines and client libraries. A
// second fixture builds on it and unpacks all packages into one temporary folder, from which the
// programs run in a sandbox without being installed. With no folder configured, or no package in
// it, the tests are skipped, not failed.
const std::string kPackages = ORVANTIS_PACKAGES_DIR;

// The fixed locale keeps the tools' output the same on every machine, since the tests match it as
// text.
RunResult Tool(std::vector<std::string> argv) {
  RunOptions options;
  options.argv = std::move(argv);
  options.env = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"LC_ALL", "C.UTF-8"}};
  options.timeout_seconds = 500;
  return RunProgram(options);
}

// A folder that cannot be opened gives the same empty list as one without packages, so SetUp skips
// for both.
std::vector<std::string> DebFiles() {
  std::vector<std::string> debs;
  if (DIR* dir = opendir(kPackages.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      // The length test comes first because size() - 4 is unsigned and would wrap on a shorter
      // name. "a.deb" has 5 characters and is compared from position 1; a file named just ".deb"
      // is left out.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".deb") == 0) {
        debs.push_back(kPackages + "/" + name);
      }
    }
    closedir(dir);
  }
  // readdir promises no order; sorting keeps lintian's arguments and the unpacking order the same
  // from run to run.
  std::sort(debs.begin(), debs.end());
  return debs;
}

std::string Field(const std::string& deb, const std::string& field) {
  RunResult run = Tool({"/usr/bin/dpkg-deb", "--field", deb, field});
  // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
  // string cannot do. After a failure the caller goes on with whatever was printed.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Drops the trailing newlines: for "1.0\n" the last other character is at 2, so 3 characters
  // stay. With no output the search gives npos, and npos + 1 wraps to 0, which yields "".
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
    // Of two files with the same package name the later one replaces the earlier here, while debs_
    // keeps both; the test of the package set compares the two counts.
    for (const std::string& deb : debs_) packages_[Field(deb, "Package")] = deb;
  }

  std::vector<std::string> debs_;
  std::map<std::string, std::string> packages_;  // by package name
};

// Errors fail; each warning must be one that the packaging explains (a
// "- TAG:" line in its comments).
TEST_F(PackageTest, LintianFindsNoErrorAndOnlyExplainedWarnings) {
  std::vector<std::string> argv = {"/usr/bin/lintian", "--fail-on", "error"};
  argv.insert(argv.end(), debs_.begin(), debs_.end());
  RunResult lintian = Tool(argv);
  std::cout << "lintian:\n" << lintian.out << lintian.err;
  EXPECT_EQ(lintian.exit_code, 0) << lintian.out << lintian.err;
  std::string packaging = ReadFile(ORVANTIS_SOURCE_DIR "/cmake/Packaging.cmake");
  // Captures the tag alone: "W: orvantis-guid: some-tag usr/bin/x" gives "some-tag", which must
  // then stand in the packaging as "# - some-tag:". The colon keeps a longer tag with the same
  // beginning from counting as its explanation.
  static const std::regex kWarning("^W: [^:]+: ([a-z0-9-]+)");
  std::istringstream lines(lintian.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, kWarning)) continue;
    EXPECT_NE(packaging.find("# - " + match[1].str() + ":"), std::string::npos)
        << "a warning that the packaging does not explain: " << line;
  }
}

// The package of each engine module of the build, by name, with the package
// of the client library that it needs (the build's lists).
std::map<std::string, std::string> ModulePackages() {
  std::vector<std::string> engines = BuildList(ORVANTIS_ENGINE_PACKAGES);
  std::vector<std::string> libraries = BuildList(ORVANTIS_CLIENT_PACKAGES);
  EXPECT_EQ(engines.size(), libraries.size());
  std::map<std::string, std::string> modules;
  // The two lists are paired by position. A difference in length has already failed the test, but
  // without ending it, so the loop stops at the shorter list.
  for (std::size_t i = 0; i < std::min(engines.size(), libraries.size()); ++i) {
    modules["orvantis-guid-" + engines[i]] = libraries[i];
  }
  return modules;
}

TEST_F(PackageTest, ThereIsOnePackageForTheProgramsAndOneForEachEngineModule) {
  std::set<std::string> expected = {"orvantis-guid"};
  for (const auto& [package, library] : ModulePackages()) expected.insert(package);
  std::set<std::string> made;
  for (const auto& [package, deb] : packages_) made.insert(package);
  EXPECT_EQ(made, expected);
  EXPECT_EQ(debs_.size(), made.size()) << "two files of one package";
}

TEST_F(PackageTest, ModulesNeedTheirLibraryAndThePrograms) {
  // Must hold before the lookups below: operator[] on a missing name would insert an empty path
  // and hand that to dpkg-deb.
  ASSERT_EQ(packages_.count("orvantis-guid"), 1u);
  std::string version = Field(packages_["orvantis-guid"], "Version");
  std::string programs = Field(packages_["orvantis-guid"], "Depends");
  EXPECT_NE(programs.find("libstdc++6"), std::string::npos) << "the shared C++ run time";
  EXPECT_NE(programs.find("libsqlite3-0"), std::string::npos) << programs;
  EXPECT_EQ(Field(packages_["orvantis-guid"], "Recommends"), "wl-clipboard | xsel | xclip");
  std::string suggests = Field(packages_["orvantis-guid"], "Suggests");
  std::string description = Field(packages_["orvantis-guid"], "Description");
  const std::map<std::string, std::string> modules = ModulePackages();
  ASSERT_FALSE(modules.empty());
  for (const auto& [package, library] : modules) {
    ASSERT_EQ(packages_.count(package), 1u) << package;
    std::string depends = Field(packages_[package], "Depends");
    EXPECT_NE(depends.find(library), std::string::npos) << depends;
    // The dependency is on the exact version, so a module cannot be installed beside programs of
    // another version.
    EXPECT_NE(depends.find("orvantis-guid (= " + version + ")"), std::string::npos) << depends;
    EXPECT_NE(suggests.find(package), std::string::npos) << suggests;
    EXPECT_NE(description.find(package + ": "), std::string::npos) << description;
    // No library of another engine: a module pays only for its own.
    for (const auto& [other, other_library] : modules) {
      // Libraries are compared, not package names, so that two engines may share one client
      // library.
      if (other_library != library) {
        EXPECT_EQ(depends.find(other_library), std::string::npos) << package << ": " << depends;
      }
    }
  }
}

class UnpackedTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here
    // before unpacking.
    if (IsSkipped()) return;
    for (const std::string& deb : debs_) {
      // Extracts the files only, with no maintainer script run. All packages share one root, so
      // the modules lie beside the programs as they would once installed.
      RunResult unpack = Tool({"/usr/bin/dpkg-deb", "-x", deb, root_.path()});
      ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
    }
  }

  // A run of an unpacked program in `sandbox`.
  RunOptions Run(const Sandbox& sandbox, const std::string& program,
                 std::vector<std::string> args = {}) const {
    RunOptions options = sandbox.GuidRun("");
    // Keeps the sandbox's settings for a run and replaces only the command, so that the unpacked
    // program runs and not the built one.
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

// The sample data-source file, made of each engine's examples, is one that the
// programs read: the tool lists each of its data sources with its type.
TEST_F(UnpackedTest, TheSampleDataSourceFileDefinesEachOfItsDataSources) {
  std::string sample = ReadFile(root_ / "usr/share/doc/orvantis-guid/examples/datasources.ini");
  // A section counts only if its type line follows at once: "\n[A]\ntype = ODBC\n" becomes
  // "A\tODBC\t" in the expected text. Lines that are commented out do not match.
  static const std::regex kSection(R"(\n\[([^\]]+)\]\ntype = ([A-Z]+)\n)");
  std::string expected;
  std::set<std::string> types;
  for (std::sregex_iterator it(sample.begin(), sample.end(), kSection), end; it != end; ++it) {
    expected += (*it)[1].str() + "\t" + (*it)[2].str() + "\t";
    types.insert((*it)[2].str());
  }
  // Without this, a sample with no sections would pass, as an empty list equals an empty
  // expectation.
  EXPECT_GT(types.size(), 1u) << "the engines' examples are missing:\n" << sample;
  Sandbox sandbox;
  sandbox.WriteDataSources(sample);
  RunResult list = RunProgram(Run(sandbox, "orvantis-datasource", {"list"}));
  ASSERT_EQ(list.exit_code, 0) << list.err;
  // Each line: name, type, where, file; the names and types in the file's order.
  std::string shown;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    // The inner search finds the first tab, the outer one the next. In "A\tODBC\tx" they are at 1
    // and 6, so 7 characters stay, the second tab included. A line with fewer than two tabs adds
    // nothing, since npos + 1 is 0.
    std::size_t second_tab = line.find('\t', line.find('\t') + 1);
    shown += line.substr(0, second_tab + 1);
  }
  EXPECT_EQ(shown, expected) << list.out;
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
  ASSERT_NE(guid, "") << run.out;
  EXPECT_NE(guid, kNullText);
  RunResult show = RunProgram(Run(sandbox, "orvantis-datasource", {"show", "Orvantis"}));
  // The tool must report the same GUID that the program showed, which proves that the run stored
  // it.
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
  // A second run must show the GUID of the one stored record, not make a new one.
  EXPECT_EQ(ShownGuid(RunProgram(Run(sandbox, "orvantis-guid"))), guid);
}

}  // namespace
}  // namespace orvantis::test
