#include "sandbox.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <stdexcept>

namespace orvantis::test {

std::string CountingImage() {
  std::string image;
  for (int i = 0; i < 16; ++i) image.push_back(static_cast<char>(i));
  return image;
}

std::string NoNoDialogue(const std::string& guid_text) {
  return "Orvantis GUID is " + guid_text + ".\n\n" + kClipboardQuestion +
         "\nGUID not copied to clipboard.\n\n" + kFileQuestion + "\nGUID not saved to file.\n\n" +
         kClosingPrompt;
}

Sandbox::Sandbox() {
  mkdir(DataDir().c_str(), 0755);
  mkdir((dir_ / "home").c_str(), 0755);
  WriteDataSources("[Orvantis]\ntype = STANDARD\npath = " + DataDir() + "\n");
}

void Sandbox::WriteDataSources(const std::string& content) { WriteFile(DataSourceFile(), content); }

void Sandbox::MakeSqliteTable(const std::string& sql) const {
  sqlite3* db = nullptr;
  if (sqlite3_open(TablePath().c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite open");
  char* error = nullptr;
  int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (code != SQLITE_OK) throw std::runtime_error("sqlite: " + message);
}

std::string Sandbox::Query(const std::string& sql) const {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(TablePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    throw std::runtime_error("sqlite open");
  }
  std::string rows;
  auto collect = [](void* out, int columns, char** values, char**) {
    std::string& text = *static_cast<std::string*>(out);
    for (int i = 0; i < columns; ++i) {
      // Appended piece by piece: GCC 12 at -O3 sees a false overlap in "a" + string.
      if (i > 0) text += '|';
      text += values[i] != nullptr ? values[i] : "NULL";
    }
    text += "\n";
    return 0;
  };
  char* error = nullptr;
  int code = sqlite3_exec(db, sql.c_str(), collect, &rows, &error);
  std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (code != SQLITE_OK) throw std::runtime_error("sqlite: " + message);
  return rows;
}

RunOptions Sandbox::GuidRun(const std::string& input) const {
  RunOptions options;
  options.argv = {BinDir() + "/orvantis-guid"};
  options.env = {{"ORVANTIS_DATASOURCES", DataSourceFile()},
                 {"HOME", dir_ / "home"},
                 {"PATH", "/usr/bin:/bin"}};
  options.cwd = dir_.path();
  options.in.text = input;
  return options;
}

RunResult Sandbox::RunDataSourceTool(const std::vector<std::string>& args) const {
  RunOptions options = GuidRun("");
  options.argv = {BinDir() + "/orvantis-datasource"};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  return RunProgram(options);
}

}  // namespace orvantis::test
