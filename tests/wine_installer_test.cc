// SPDX-License-Identifier: MIT
// The Windows Installer package under Wine, in a prefix of its own: silent
// installs, upgrades, a refused downgrade, a repair and an uninstall, and the
// installation's GUID through all of them. Each test starts from a prefix with
// no Orvantis product and no data folder.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sandbox.h"
#include "wine_harness.h"

namespace orvantis::test {
namespace {

namespace fs = std::filesystem;

const char* const kEnvironmentKey =
    R"(HKLM\System\CurrentControlSet\Control\Session Manager\Environment)";
const char* const kUninstallKey = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)";
const char* const kInstalledProgram = R"(C:\Program Files\Orvantis\orvantis-guid.exe)";
const char* const kDataSourceFileAsBuilt =
    "; The default data source of Orvantis GUID: the table file scid.db in this folder.\r\n"
    "[Orvantis]\r\ntype = STANDARD\r\npath = .\r\n";
// Windows Installer's exit code for an install that failed (here: refused by
// the downgrade rule), as a Linux parent sees it: the low 8 bits of 1603.
constexpr int kInstallFailed = 1603 & 0xFF;

// The packages: the one shipped, one of a higher version and a rebuild of the
// shipped version (a new product code), all from the same source.
struct Package {
  std::string path;
};
Package Shipped() { return {ORVANTIS_WINDOWS_MSI}; }
Package Higher() { return {ORVANTIS_WINDOWS_TEST_MSI_DIR "/orvantis-guid-higher-x64.msi"}; }
Package Rebuild() { return {ORVANTIS_WINDOWS_TEST_MSI_DIR "/orvantis-guid-rebuild-x64.msi"}; }

std::string WithoutPackages() {
  for (const Package& package : {Shipped(), Higher(), Rebuild()}) {
    if (!fs::exists(package.path)) return "no installer package " + package.path;
  }
  return "";
}

// A property of a package, as the package itself says (msiinfo, on Linux).
std::string PackageProperty(const std::string& path, const std::string& name) {
  RunOptions options;
  options.argv = {"/usr/bin/msiinfo", "export", path, "Property"};
  options.env = {{"PATH", "/usr/bin:/bin"}};
  const RunResult run = RunProgram(options);
  if (run.exit_code != 0) throw std::runtime_error("msiinfo export failed: " + run.err);
  std::smatch match;
  const std::regex row("(^|\n)" + name + "\t([^\r\n]*)");
  if (!std::regex_search(run.out, match, row)) throw std::runtime_error("no " + name);
  return match[2].str();
}

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = WithoutWindowsBuild() + WithoutPackages();
    if (!missing.empty()) GTEST_SKIP() << missing;
    RemoveEveryOrvantisProduct();
    fs::remove_all(DataFolder());
    path_before_ = SystemPath();
  }

  // The Linux paths of what the package installs in the prefix.
  static fs::path DriveC() { return fs::path(WinePrefix()) / "drive_c"; }
  static fs::path ProgramFolder() { return DriveC() / "Program Files/Orvantis"; }
  static fs::path DataFolder() { return DriveC() / "ProgramData/Orvantis"; }

  RunOptions WineRun(std::vector<std::string> args) const {
    RunOptions options;
    options.argv = {ORVANTIS_WINE_RUN, ORVANTIS_WINE_STATE};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = {{"HOME", home_ / ""}, {"PATH", "/usr/bin:/bin"}};
    options.cwd = home_.path();
    options.in = {Stream::kFile, "", "/dev/null"};
    // A hang guard: an install under a loaded Wine takes a minute at worst.
    options.timeout_seconds = 900;
    return options;
  }

  int Msiexec(std::vector<std::string> args) const {
    args.insert(args.begin(), "msiexec");
    args.push_back("/qn");
    const RunResult run = RunProgram(WineRun(args));
    EXPECT_FALSE(run.timed_out);
    return run.exit_code;
  }
  int Install(const Package& package) const { return Msiexec({"/i", WinePath(package.path)}); }

  // `reg query` of a key (or of one value of it), "" when it is not there.
  std::string Registry(const std::string& key, const std::string& value = "") const {
    std::vector<std::string> args = {"reg", "query", key};
    if (!value.empty()) args.insert(args.end(), {"/v", value});
    const RunResult run = RunProgram(WineRun(args));
    return run.exit_code == 0 ? run.out : "";
  }
  std::string RegistryValue(const std::string& key, const std::string& value) const {
    std::smatch match;
    const std::string text = Registry(key, value);
    const std::regex row("\n +" + value + " +REG_[A-Z_]+ +([^\r\n]*)", std::regex::icase);
    return std::regex_search(text, match, row) ? match[1].str() : "";
  }
  std::string SystemPath() const { return RegistryValue(kEnvironmentKey, "PATH"); }

  // The product codes of the Orvantis products that the prefix has installed.
  std::vector<std::string> InstalledProducts() const {
    std::vector<std::string> codes;
    const std::string keys = Registry(kUninstallKey);
    for (const Package& package : {Shipped(), Higher(), Rebuild()}) {
      const std::string code = PackageProperty(package.path, "ProductCode");
      if (keys.find("\\" + code) != std::string::npos) codes.push_back(code);
    }
    return codes;
  }
  // Wine's msiexec can return before an upgrade's registration has settled:
  // the old product's entry still there, the new one's version not yet. A
  // hang guard, not a speed target, bounds the wait for one product.
  std::string InstalledVersion() const {
    std::string version;
    for (int attempt = 0; attempt < 50; ++attempt) {
      const std::vector<std::string> codes = InstalledProducts();
      if (codes.size() != 1) {
        version = "products installed: " + std::to_string(codes.size());
      } else {
        version = RegistryValue(std::string(kUninstallKey) + "\\" + codes[0], "DisplayVersion");
        if (!version.empty()) return version;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return version;
  }

  void RemoveEveryOrvantisProduct() const {
    for (const std::string& code : InstalledProducts()) ASSERT_EQ(Msiexec({"/x", code}), 0);
  }

  // A run of the installed program (its data source found as a user's run
  // finds it: no ORVANTIS_DATASOURCES), answering no twice: the GUID it shows.
  std::string RunInstalledProgram() const {
    RunOptions options = WineRun({kInstalledProgram});
    options.in = {Stream::kPipe, "N\nN\n\n", ""};
    const RunResult run = RunProgram(options);
    const std::string guid = ShownGuid(run);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, Crlf(NoNoDialogue(guid)));
    return guid;
  }

  // The records of the installed table file, each as its 16 bytes.
  static std::vector<std::string> StoredRecords() {
    sqlite3* db = nullptr;
    const std::string path = DataFolder() / "scid.db";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      throw std::runtime_error("cannot open " + path);
    }
    sqlite3_stmt* statement = nullptr;
    std::vector<std::string> records;
    if (sqlite3_prepare_v2(db, "SELECT Data FROM scid", -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        records.emplace_back(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                             static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
      }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return records;
  }

  // The Start-menu shortcut, wherever the prefix keeps the menu ("" if none).
  static std::string Shortcut() {
    for (const fs::path& root : {DriveC() / "ProgramData/Microsoft", DriveC() / "users"}) {
      if (!fs::exists(root)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename() == "Orvantis GUID.lnk") return entry.path();
      }
    }
    return "";
  }

  TempDir home_;
  std::string path_before_;
};

TEST_F(InstallerTest, SilentInstallSetsUpTheProgramsTheMenuThePathAndTheDataSource) {
  ASSERT_EQ(Install(Shipped()), 0);

  std::vector<std::string> files = {"orvantis-guid.exe", "orvantis-datasource.exe",
                                    "notices/pxlib-COPYING.txt"};
  for (const std::string& module : BuildList(ORVANTIS_WINDOWS_ENGINE_MODULES)) {
    files.push_back(module + ".dll");
  }
  for (const std::string& name : files) {
    EXPECT_TRUE(fs::exists(ProgramFolder() / name)) << name;
  }
  const std::string shortcut = Shortcut();
  ASSERT_NE(shortcut, "");
  EXPECT_NE(ReadFile(shortcut).find(kInstalledProgram), std::string::npos);
  EXPECT_EQ(SystemPath(), R"(C:\Program Files\Orvantis\;)" + path_before_);
  EXPECT_EQ(InstalledVersion(), ORVANTIS_VERSION);
  // A command prompt started after the install finds the tool by the PATH.
  const RunResult tool = RunProgram(WineRun({"cmd", "/c", "orvantis-datasource", "--version"}));
  EXPECT_EQ(tool.exit_code, 0) << tool.err;
  EXPECT_NE(tool.out.find(ORVANTIS_VERSION), std::string::npos) << tool.out;

  // The data source as built: its file, and the table that create-table makes,
  // empty until the first run.
  EXPECT_EQ(ReadFile(DataFolder() / "datasources.ini"), kDataSourceFileAsBuilt);
  EXPECT_TRUE(StoredRecords().empty());
  const std::string guid = RunInstalledProgram();
  ASSERT_NE(guid, "");
  EXPECT_NE(guid, kNullText);
  EXPECT_EQ(StoredRecords(), std::vector<std::string>{ImageOf(guid)});
  EXPECT_EQ(RunInstalledProgram(), guid);
}

TEST_F(InstallerTest, UpgradeRefusedDowngradeRepairUninstallAndReinstallKeepTheGuid) {
  ASSERT_EQ(Install(Shipped()), 0);
  const std::string guid = RunInstalledProgram();
  ASSERT_NE(guid, "");
  const std::vector<std::string> record = {ImageOf(guid)};
  const std::string higher_version = PackageProperty(Higher().path, "ProductVersion");
  ASSERT_NE(higher_version, ORVANTIS_VERSION);

  // A newer package replaces the installed one in place.
  ASSERT_EQ(Install(Higher()), 0);
  EXPECT_EQ(InstalledVersion(), higher_version);
  EXPECT_EQ(StoredRecords(), record);
  EXPECT_EQ(RunInstalledProgram(), guid);

  // The older one over it is refused by the launch condition that says a newer
  // version is installed (Wine logs no message text), and nothing changes.
  const std::string log = home_ / "downgrade.log";
  EXPECT_EQ(Msiexec({"/i", WinePath(Shipped().path), "/l*v", WinePath(log)}), kInstallFailed);
  EXPECT_NE(ReadFile(log).find("LaunchConditions. Return value 0."), std::string::npos);
  EXPECT_EQ(InstalledVersion(), higher_version);
  EXPECT_TRUE(fs::exists(ProgramFolder() / "orvantis-guid.exe"));
  EXPECT_EQ(StoredRecords(), record);
  EXPECT_EQ(RunInstalledProgram(), guid);

  // A repair that reinstalls every file (it brings back a lost module) leaves
  // the data source alone. `/fa` in its property form: Wine 8's msiexec ends
  // `/fa` with exit code 1 without repairing.
  fs::remove(ProgramFolder() / "engine-odbc.dll");
  ASSERT_EQ(Msiexec({"/i", WinePath(Higher().path), "REINSTALL=ALL", "REINSTALLMODE=amus"}), 0);
  EXPECT_TRUE(fs::exists(ProgramFolder() / "engine-odbc.dll"));
  EXPECT_EQ(ReadFile(DataFolder() / "datasources.ini"), kDataSourceFileAsBuilt);
  EXPECT_EQ(StoredRecords(), record);

  // An uninstall takes the programs, the shortcut and the PATH entry, and
  // leaves the data folder with its record.
  ASSERT_EQ(Msiexec({"/x", WinePath(Higher().path)}), 0);
  EXPECT_TRUE(InstalledProducts().empty());
  EXPECT_FALSE(fs::exists(ProgramFolder()));
  EXPECT_EQ(Shortcut(), "");
  EXPECT_EQ(SystemPath(), path_before_);
  EXPECT_EQ(ReadFile(DataFolder() / "datasources.ini"), kDataSourceFileAsBuilt);
  EXPECT_EQ(StoredRecords(), record);

  // Installed again, the program shows the same GUID.
  ASSERT_EQ(Install(Shipped()), 0);
  EXPECT_EQ(StoredRecords(), record);
  EXPECT_EQ(RunInstalledProgram(), guid);
}

TEST_F(InstallerTest, RebuildOfTheInstalledVersionReplacesItRatherThanInstallingBeside) {
  ASSERT_NE(PackageProperty(Rebuild().path, "ProductCode"),
            PackageProperty(Shipped().path, "ProductCode"));
  ASSERT_EQ(Install(Shipped()), 0);
  const std::string guid = RunInstalledProgram();

  ASSERT_EQ(Install(Rebuild()), 0);
  EXPECT_EQ(InstalledProducts(),
            std::vector<std::string>{PackageProperty(Rebuild().path, "ProductCode")});
  EXPECT_EQ(SystemPath(), R"(C:\Program Files\Orvantis\;)" + path_before_);
  EXPECT_EQ(RunInstalledProgram(), guid);
}

// A machine that has its own data-source file or table file before the first
// install keeps it; the package adds only what is missing.
struct OwnFiles {
  const char* name;
  bool own_data_source_file;
  bool own_table;
};

void PrintTo(const OwnFiles& own, std::ostream* out) { *out << own.name; }

class InstallerKeepsOwnFilesTest : public InstallerTest,
                                   public ::testing::WithParamInterface<OwnFiles> {};

TEST_P(InstallerKeepsOwnFilesTest, InstallLeavesThem) {
  const OwnFiles& own = GetParam();
  fs::create_directories(DataFolder());
  // The machine's own file: the same source, written by its administrator.
  const std::string own_file = "[Orvantis]\r\ntype=STANDARD\r\npath=C:\\ProgramData\\Orvantis\r\n";
  if (own.own_data_source_file) WriteFile(DataFolder() / "datasources.ini", own_file);
  if (own.own_table) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((DataFolder() / "scid.db").c_str(), &db), SQLITE_OK);
    const std::string sql = "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (X'" +
                            std::string("000102030405060708090A0B0C0D0E0F") + "')";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  ASSERT_EQ(Install(Shipped()), 0);
  EXPECT_EQ(ReadFile(DataFolder() / "datasources.ini"),
            own.own_data_source_file ? own_file : kDataSourceFileAsBuilt);
  if (own.own_table) {
    EXPECT_EQ(StoredRecords(), std::vector<std::string>{CountingImage()});
    EXPECT_EQ(RunInstalledProgram(), kCountingText);
  } else {
    EXPECT_TRUE(StoredRecords().empty());
    EXPECT_NE(RunInstalledProgram(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Machine, InstallerKeepsOwnFilesTest,
                         ::testing::Values(OwnFiles{"DataSourceFile", true, false},
                                           OwnFiles{"TableFile", false, true},
                                           OwnFiles{"Both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvantis::test
