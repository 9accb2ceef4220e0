// SPDX-License-Identifier: MIT
#include "sandbox.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <regex>
#include <stdexcept>

namespace orvantis::test {

// Builds an isolated installation in a temporary directory, runs the real programs in it and
// supplies the texts and bytes that tests compare with the results. The constructor lays out the
// folders and the data-source file; a test then creates the table through SQLite directly and
// starts programs whose options come from GuidRun, so a run and the test's own queries meet in the
// same table file. The free functions convert between a GUID's 16 stored bytes, its text and the
// console dialogue around it.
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

std::string FailureDialogue(const std::string& message) {
  return message + ".\n\n" + kClosingPrompt;
}

std::string ShownGuid(const RunResult& run) {
  std::smatch match;
  static const std::regex kLine("^Orvantis GUID is (\\{[0-9A-F-]{36}\\})\\.\r?\n");
  return std::regex_search(run.out, match, kLine) ? match[1].str() : "";
}

// Needs 32 hex digits: a missing pair makes std::stoi or substr throw. In kCountingText, digit
// pair 0 is "03" and goes to byte 3, pair 4 is "05" and goes to byte 5, so the image becomes 00 01
// 02 up to 0F.
std::string ImageOf(const std::string& guid_text) {
  // The first three groups are stored least significant byte first.
  static const int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string hex;
  for (char c : guid_text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  }
  std::string image(16, '\0');
  for (int i = 0; i < 16; ++i) {
    image[static_cast<std::size_t>(kOrder[i])] =
        static_cast<char>(std::stoi(hex.substr(static_cast<std::size_t>(2 * i), 2), nullptr, 16));
  }
  return image;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, so that the shift gives an index from 0 to 15: 0xA5 becomes "a5", where a signed
  // char would index before the array.
  for (unsigned char b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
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
  // Copied before sqlite3_free releases the text; the pointer stays null when the SQL succeeds.
  std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (code != SQLITE_OK) throw std::runtime_error("sqlite: " + message);
}

std::string Sandbox::Query(const std::string& sql, bool as_next_run) const {
  sqlite3* db = nullptr;
  // Neither mode has SQLITE_OPEN_CREATE, so a missing table file is an error here and not a new
  // empty database.
  int flags = as_next_run ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
  if (sqlite3_open_v2(TablePath().c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("sqlite open");
  }
  std::string rows;
  // Captures nothing, so it converts to the C callback pointer; the rows travel through the void
  // pointer instead. A row of 1 and NULL becomes "1|NULL", and a nonzero return would abort the
  // query.
  auto collect = [](void* out, int columns, char** values, char**) {
    std::string& text = *static_cast<std::string*>(out);
    for (int i = 0; i < columns; ++i) {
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
  // Applied last, so SetEnv can also replace the three defaults above.
  for (const auto& [name, value] : env_) options.env[name] = value;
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

std::vector<std::string> Sandbox::RunGuidsAtOnce(int count) const {
  std::vector<Child> children;
  // All children are started before the first Wait; waiting in this loop would run them one after
  // another.
  for (int i = 0; i < count; ++i) children.emplace_back(GuidRun(""));
  std::vector<std::string> first_lines;
  for (Child& child : children) {
    RunResult run = child.Wait();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    first_lines.push_back(run.out.substr(0, run.out.find('\n')));
  }
  return first_lines;
}

}  // namespace orvantis::test
