// SPDX-License-Identifier: MIT
// The Windows program in the system's own terms, under Wine: names that the
// ANSI code page cannot spell (a profile folder, the program's own folder, the
// table's folder), data-source files in UTF-8 and in the ANSI code page, and
// the help in Windows' words and line breaks.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "paradox_tables.h"
#include "sandbox.h"
#include "wine_harness.h"

namespace orvantis::test {
namespace {

// Wine reads the Linux side's names and arguments as UTF-8 in this locale.
const std::map<std::string, std::string> kUtf8Locale = {{"LANG", "C.UTF-8"}};

std::string SqliteValue(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("sqlite open " + path);
  }
  sqlite3_stmt* statement = nullptr;
  std::string value = "<none>";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

void MakeEmptySqliteTable(const std::string& path) {
  sqlite3* db = nullptr;
  int code = sqlite3_open(path.c_str(), &db);
  if (code == SQLITE_OK) code = sqlite3_exec(db, "CREATE TABLE scid (Data BLOB)", 0, 0, 0);
  sqlite3_close(db);
  if (code != SQLITE_OK) throw std::runtime_error("sqlite table " + path);
}

// The stored records of the table at `path`, as the shown text's last 12
// digits (the image's last six bytes as they are stored).
std::vector<std::string> StoredTails(const std::string& engine, const std::string& path) {
  std::vector<std::string> tails;
  if (engine == "SQLite") {
    if (SqliteValue(path, "SELECT count(*) FROM scid") != "1") return {"<not one record>"};
    tails.push_back(SqliteValue(path, "SELECT substr(hex(Data), 21, 12) FROM scid"));
  } else {
    for (const std::string& record : ReadParadoxRecords(path)) {
      std::string hex;
      for (std::size_t i = 10; i < 16 && i < record.size(); ++i) {
        static const char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[static_cast<unsigned char>(record[i]) >> 4];
        hex += kDigits[static_cast<unsigned char>(record[i]) & 0x0F];
      }
      tails.push_back(hex);
    }
  }
  return tails;
}

// The user's roaming folder, as Wine's processes get it from the registry
// (it sets %APPDATA% itself, whatever the Linux side's environment says): set
// while this lives, then put back.
class ProfileFolder {
 public:
  ProfileFolder(const Sandbox& sandbox, const std::string& folder) : sandbox_(sandbox) {
    RunResult query = Reg({"query", kKey, "/v", "APPDATA"});
    std::smatch found;
    if (!std::regex_search(query.out, found, std::regex("REG_SZ\\s+([^\\r\\n]+)"))) {
      throw std::runtime_error("no APPDATA in the prefix: " + query.out);
    }
    old_ = found[1];
    Set(folder);
  }
  ~ProfileFolder() { Set(old_); }
  ProfileFolder(const ProfileFolder&) = delete;
  ProfileFolder& operator=(const ProfileFolder&) = delete;

 private:
  static constexpr const char* kKey = "HKCU\\Volatile Environment";

  RunResult Reg(const std::vector<std::string>& args) const {
    std::vector<std::string> command = {"reg"};
    command.insert(command.end(), args.begin(), args.end());
    RunOptions options = WineCommand(sandbox_.GuidRun(""), command);
    options.env.insert(kUtf8Locale.begin(), kUtf8Locale.end());
    return RunProgram(options);
  }
  void Set(const std::string& folder) const {
    if (Reg({"add", kKey, "/v", "APPDATA", "/d", folder, "/f"}).exit_code != 0) {
      throw std::runtime_error("cannot set APPDATA to " + folder);
    }
  }

  const Sandbox& sandbox_;
  std::string old_;
};

// Where the run finds its data-source file.
enum class FoundBy { kProfile, kVariable };

struct NameCase {
  const char* name;
  const char* engine;  // "SQLite" or "Paradox" (its module loads from the program's folder)
  FoundBy found_by;
  const char* data_folder;     // the table's folder, in UTF-8 as Linux names it
  std::string file_path_text;  // the `path` setting's bytes as the file holds them
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.name; }

const NameCase kNameCases[] = {
    {"SqliteFromTheUsersProfile", "SQLite", FoundBy::kProfile, "данные Ж", "..\\..\\данные Ж"},
    {"ParadoxFromTheUsersProfile", "Paradox", FoundBy::kProfile, "данные Ж", "..\\..\\данные Ж"},
    {"ParadoxFromTheNamedFile", "Paradox", FoundBy::kVariable, "данные Ж", "..\\..\\данные Ж"},
    // Written by an editor in code page 1252: "é" is the one byte E9.
    {"AnsiCodePageFile", "SQLite", FoundBy::kProfile, "données",
     "..\\..\\donn\xe9"
     "es"},
};

class WineNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(WineNamesTest, ProgramFolderProfileAndTableBeyondTheCodePage) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
  const NameCase& c = GetParam();
  Sandbox sandbox;
  namespace fs = std::filesystem;
  const fs::path root = sandbox.dir().path();
  const fs::path program_folder = root / "Программа Ж";
  const fs::path profile = root / "профиль Ж";
  const fs::path data = root / c.data_folder;
  for (const fs::path& folder : {program_folder, profile / "Orvantis", data}) {
    fs::create_directories(folder);
  }
  // The program with every module of its build, as a user's folder holds it.
  std::vector<std::string> files = {"orvantis-guid.exe"};
  for (const std::string& module : BuildList(ORVANTIS_WINDOWS_ENGINE_MODULES)) {
    files.push_back(module + ".dll");
  }
  for (const std::string& file : files) {
    fs::copy_file(fs::path(WindowsBinDir()) / file, program_folder / file);
  }
  const std::string table = (data / "scid.db").string();
  if (std::string(c.engine) == "SQLite") {
    MakeEmptySqliteTable(table);
  } else {
    MakeParadoxTable(table, Table(kDataOnly));
  }
  const fs::path ini = profile / "Orvantis" / "datasources.ini";
  WriteFile(ini.string(), "[Orvantis]\r\ntype = STANDARD\r\npath = " + c.file_path_text + "\r\n");

  RunOptions options = WineCommand(sandbox.GuidRun("n\r\nn\r\n\r\n"),
                                   {(program_folder / "orvantis-guid.exe").string()});
  options.env.insert(kUtf8Locale.begin(), kUtf8Locale.end());
  std::optional<ProfileFolder> profile_folder;
  if (c.found_by == FoundBy::kProfile) {
    options.env.erase("ORVANTIS_DATASOURCES");
    profile_folder.emplace(sandbox, WinePath(profile.string()));
  } else {
    options.env["ORVANTIS_DATASOURCES"] = WinePath(ini.string());
  }
  RunResult run = RunProgram(options);
  profile_folder.reset();

  const std::string guid = ShownGuid(run);
  EXPECT_EQ(run.out, Crlf(NoNoDialogue(guid)));
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_NE(guid, kNullText);
  ASSERT_FALSE(guid.empty()) << run.out;
  EXPECT_EQ(StoredTails(c.engine, table),
            std::vector<std::string>{guid.substr(guid.size() - 13, 12)});
}

INSTANTIATE_TEST_SUITE_P(Cases, WineNamesTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every line ends with CR LF; the files are named as Windows users know them,
// and the documentation is the README that comes with the program.
TEST(WineInformationTest, HelpAndVersionInTheSystemsTerms) {
  if (!WindowsBuildPresent()) GTEST_SKIP() << "no Windows build in " << WindowsBinDir();
  const struct {
    const char* argument;
    std::vector<std::string> holds;
    std::vector<std::string> lacks;
  } cases[] = {
      {"--help",
       {"Usage: orvantis-guid [--print] [--deadline=SECONDS] [--verbose]\r\n",
        "%ORVANTIS_DATASOURCES% when it is set, else from\r\n"
        "%APPDATA%\\Orvantis\\datasources.ini, then\r\n"
        "%PROGRAMDATA%\\Orvantis\\datasources.ini; orvantis-datasource sets them up.\r\n",
        "Full documentation: README.md in the package\r\n"},
       {"XDG", "~/.config", "/etc", "man orvantis-guid", "$ORVANTIS"}},
      {"--version", {"orvantis-guid ", "There is NO WARRANTY"}, {}},
  };
  for (const auto& c : cases) {
    Sandbox sandbox;
    RunOptions options = WindowsGuidRun(sandbox.GuidRun(""));
    options.argv.push_back(c.argument);
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.exit_code, 0) << c.argument;
    EXPECT_EQ(run.out, Crlf(std::regex_replace(run.out, std::regex("\r\n"), "\n")))
        << c.argument << ": a line without CR LF";
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n") << c.argument;
    for (const std::string& part : c.holds) {
      EXPECT_NE(run.out.find(part), std::string::npos) << c.argument << " lacks " << part;
    }
    for (const std::string& part : c.lacks) {
      EXPECT_EQ(run.out.find(part), std::string::npos) << c.argument << " holds " << part;
    }
  }
}

}  // namespace
}  // namespace orvantis::test
