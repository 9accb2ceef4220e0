// SPDX-License-Identifier: MIT
#include "tools/commands.h"

#include <ctype.h>

#include <iostream>
#include <set>
#include <string_view>
#include <utility>

#include "desktop/terminal_prompts.h"
#include "identifier/guid.h"
#include "runtime/code_page.h"
#include "runtime/replace_file.h"
#include "runtime/try_finally.h"
#include "store/connect.h"
#include "store/data_source.h"
#include "store/file_system.h"
#include "store/odbc/odbc_connection_string.h"
#include "store/sqlite/sqlite_engine.h"
#include "store/table.h"
#include "tools/data_source_text.h"
#include "tools/directory_path.h"
#include "tools/kind_options.h"
#include "tools/new_source.h"
#include "tools/postgresql_source.h"

namespace orvantis::tool {

namespace {

// As large as the data-source files that the layer reads.
constexpr std::size_t kMaxFileSize = 1 << 20;

// The whole text of the file that this tool writes; empty when it is not there.
std::string ReadWritableFile(const std::string& file) {
  bool missing = false;
  std::string why;
  std::optional<std::string> text = ReadWholeFile(file, kMaxFileSize, &missing, &why);
  if (!text && !missing) throw Exception("Cannot read " + file + ": " + why);
  // Rewritten as the program's text: a file in the ANSI code page becomes
  // UTF-8 as a whole, never a mixture of both.
  return TextFromFile(text.value_or(""));
}

void WriteWritableFile(const std::string& file, const std::string& text) {
  // The user's configuration folder is private to the user when it is made.
  if (std::string folder = DirectoryPart(file); !folder.empty()) MakeDirectories(folder, 0700);
  ReplaceFileContents(file, text);
}

NewSource DirectorySource(const CommandLine& line) {
  if (line.Has("user")) throw UsageError("option '--user' goes with a server's data source only");
  std::string cwd = CurrentDirectory();
  // Refused before --create makes anything.
  CheckValue("path", LexicalAbsolutePath(line.Value("dir"), cwd));
  std::string path = NormalisedDirectory(line.Value("dir"), cwd, line.Has("create"));
  CheckValue("path", path);
  return {{"type = STANDARD", "path = " + path}, "directory " + path};
}

// An ODBC data source: a DSN of the driver manager (--odbc-dsn) or a
// connection string (--odbc), which never holds a password.
NewSource OdbcSource(const std::string& name, const CommandLine& line) {
  if (line.Has("create")) throw UsageError("option '--create' goes with '--dir' only");
  bool dsn = line.Has("odbc-dsn");
  const std::string& value = line.Value(dsn ? "odbc-dsn" : "odbc");
  if (!dsn) odbc::RefusePasswordIn(name, value);
  CheckValue(dsn ? "dsn" : "connection", value);
  NewSource source = {{"type = ODBC", (dsn ? "dsn = " : "connection = ") + value},
                      (dsn ? "ODBC DSN " : "ODBC connection ") + value};
  if (line.Has("user")) {
    CheckValue("user", line.Value("user"));
    source.settings.push_back("user = " + line.Value("user"));
  }
  return source;
}

// The settings of the data source that `option` adds.
NewSource SourceOf(const KindOption& option, const std::string& name, const CommandLine& line) {
  const std::string_view given = option.name;
  if (given == "dir") return DirectorySource(line);
  if (given == "postgresql") return PostgresqlSource(name, line);
  return OdbcSource(name, line);
}

// "a, b, c and d".
std::string Enumeration(const std::vector<std::string>& items, const std::string& last_joint) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " " + last_joint + " " : ", ";
    text += items[i];
  }
  return text;
}

NewSource NewSettings(const std::string& name, const CommandLine& line) {
  // An option of a kind that this build lacks is answered before anything
  // else, so that a Linux user's habit gets an answer.
  for (const KindOption& option : kKindOptions) {
    if (line.Has(option.name) && !BuiltHere(option)) return SourceOf(option, name, line);
  }
  std::vector<const KindOption*> given;
  std::vector<std::string> quoted, usages;
  for (const KindOption& option : kKindOptions) {
    if (!BuiltHere(option)) continue;
    if (line.Has(option.name)) given.push_back(&option);
    quoted.push_back(std::string("'--") + option.name + "'");
    usages.push_back(std::string("--") + option.name + " " + option.value);
  }
  if (given.size() > 1) {
    throw UsageError("options " + Enumeration(quoted, "and") + " exclude each other");
  }
  if (given.empty()) throw UsageError("'add' needs " + Enumeration(usages, "or"));
  return SourceOf(*given[0], name, line);
}

// Whether `source` is a folder of table files rather than a server's.
bool IsFolder(const DataSource& source) {
  const DataSourceKind* kind = FindDataSourceKind(source.type);
  return kind != nullptr && kind->folder;
}

}  // namespace

int List(const CommandLine&) {
  std::set<std::string> seen;
  for (const DataSourceFile& file : DataSourceFiles()) {
    for (const DataSource& source : ReadDataSourceFile(file)) {
      std::string key = source.name;
      for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      if (!seen.insert(key).second) continue;  // the first file that defines it wins
      std::string where = IsFolder(source)     ? source.path
                          : source.dsn.empty() ? source.connection
                                               : "DSN=" + source.dsn;
      std::cout << source.name << "\t" << source.type << "\t" << where << "\t" << source.defined_in
                << "\n";
    }
  }
  return 0;
}

int Add(const CommandLine& line) {
  const std::string& name = line.operands[0];
  if (name.empty() || name.find_first_of("[]\r\n;#=") != std::string::npos) {
    throw UsageError("not a data source name: '" + name + "'");
  }
  std::string file = WritableDataSourceFile();
  for (const DataSource& source : ReadDataSourceFile({file, false})) {
    if (SameName(source.name, name)) {
      throw Exception("Data source '" + source.name + "' is already defined in " + file);
    }
  }
  NewSource added = NewSettings(name, line);
  WriteWritableFile(file, WithSection(ReadWritableFile(file), name, added.settings));
  std::cout << "Added data source '" << name << "' (" << added.shown << ") to " << file << "\n";
  return 0;
}

int Remove(const CommandLine& line) {
  const std::string& name = line.operands[0];
  std::string file = WritableDataSourceFile();
  std::optional<std::string> kept = WithoutSection(ReadWritableFile(file), name);
  if (!kept) throw Exception("Data source '" + name + "' is not defined in " + file);
  WriteWritableFile(file, *kept);
  std::cout << "Removed data source '" << name << "' from " << file << "\n";
  return 0;
}

int Show(const CommandLine& line) {
  DataSource source = LookUpDataSource(line.operands[0]);
  std::cout << "name: " << source.name << "\ntype: " << source.type << "\n";
  if (IsFolder(source)) std::cout << "path: " << source.path << "\n";
  if (!source.connection.empty()) std::cout << "connection: " << source.connection << "\n";
  if (!source.dsn.empty()) std::cout << "dsn: " << source.dsn << "\n";
  if (!source.user.empty()) std::cout << "user: " << source.user << "\n";
  std::cout << "defined in: " << source.defined_in << "\n";
  TTable table;
  table.SetDatabaseName(source.name);
  table.SetTableName("scid.db");
  EngineServices services;
  services.prompts = &ProgramPrompts();
  services.open_sqlite_file = &sqlite::OpenSqliteTable;
  table.SetServices(services);
  if (!table.Exists()) {
    std::cout << "table scid.db: absent\n";
    return 0;
  }
  table.Open();
  TryFinally(
      [&] {
        if (table.IsEmpty()) {
          std::cout << "table scid.db: empty\n";
          return;
        }
        Guid guid;
        TField& data = table.FieldByName("Data");
        if (data.IsNull() || !data.GetData(&guid.image)) {
          std::cout << "table scid.db: first record's Data is blank\n";
        } else {
          std::cout << "table scid.db: GUID " << GuidToText(guid) << "\n";
        }
      },
      [&] { table.Close(); });
  return 0;
}

}  // namespace orvantis::tool
