// SPDX-License-Identifier: MIT
#include "tools/commands.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <iostream>
#include <set>

#include "desktop/terminal_prompts.h"
#include "identifier/guid.h"
#include "runtime/replace_file.h"
#include "runtime/try_finally.h"
#include "store/connect.h"
#include "store/data_source.h"
#include "store/odbc/odbc_connection_string.h"
#include "store/postgresql/postgresql_login.h"
#include "store/sqlite/sqlite_engine.h"
#include "store/table.h"
#include "tools/data_source_text.h"
#include "tools/directory_path.h"

namespace orvantis::tool {

namespace {

// The whole text of the file that this tool writes; empty when it is not there.
std::string ReadWritableFile(const std::string& file) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return "";
    throw Exception("Cannot read " + file + ": " + strerror(errno));
  }
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  }
  int saved = errno;
  close(fd);
  if (n < 0) throw Exception("Cannot read " + file + ": " + strerror(saved));
  return text;
}

void WriteWritableFile(const std::string& file, const std::string& text) {
  std::string::size_type slash = file.find_last_of('/');
  // The user's configuration folder is private to the user when it is made.
  if (slash != std::string::npos && slash > 0) MakeDirectories(file.substr(0, slash), 0700);
  ReplaceFileContents(file, text);
}

// Values are read back by an INI parser that trims blanks, cuts inline comments
// and rejects long lines: refuse what would not survive the trip.
void CheckValue(const std::string& what, const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos || value.find(" ;") != std::string::npos ||
      value.find("\t;") != std::string::npos ||
      (!value.empty() && (isspace(static_cast<unsigned char>(value.front())) ||
                          isspace(static_cast<unsigned char>(value.back())))) ||
      value.size() > 180) {
    throw UsageError("the " + what + " cannot be kept in a data source file: " + value);
  }
}

struct NewSource {
  std::vector<std::string> settings;
  std::string shown;  // what the confirmation says it is
};

NewSource DirectorySource(const CommandLine& line) {
  if (line.Has("user")) throw UsageError("option '--user' goes with a server's data source only");
  std::string cwd = CurrentDirectory();
  // Refused before --create makes anything.
  CheckValue("path", LexicalAbsolutePath(line.Value("dir"), cwd));
  std::string path = NormalisedDirectory(line.Value("dir"), cwd, line.Has("create"));
  CheckValue("path", path);
  return {{"type = STANDARD", "path = " + path}, "directory " + path};
}

NewSource ServerSource(const std::string& name, const CommandLine& line) {
  if (line.Has("create")) throw UsageError("option '--create' goes with '--dir' only");
  const std::string& connection = line.Value("postgresql");
  postgresql::RefusePasswordIn(name, connection);
  CheckValue("connection", connection);
  NewSource source = {{"type = POSTGRESQL", "connection = " + connection}, "server " + connection};
  if (line.Has("user")) {
    CheckValue("user", line.Value("user"));
    source.settings.push_back("user = " + line.Value("user"));
  }
  return source;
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

NewSource NewSettings(const std::string& name, const CommandLine& line) {
  int kinds = line.Has("dir") + line.Has("postgresql") + line.Has("odbc-dsn") + line.Has("odbc");
  if (kinds > 1) {
    throw UsageError(
        "options '--dir', '--postgresql', '--odbc-dsn' and '--odbc' exclude each other");
  }
  if (line.Has("dir")) return DirectorySource(line);
  if (line.Has("postgresql")) return ServerSource(name, line);
  if (line.Has("odbc-dsn") || line.Has("odbc")) return OdbcSource(name, line);
  throw UsageError(
      "'add' needs --dir PATH, --postgresql CONNECTION, --odbc-dsn DSN or --odbc CONNECTION");
}

}  // namespace

int List(const CommandLine&) {
  std::set<std::string> seen;
  for (const DataSourceFile& file : DataSourceFiles()) {
    for (const DataSource& source : ReadDataSourceFile(file)) {
      std::string key = source.name;
      for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      if (!seen.insert(key).second) continue;  // the first file that defines it wins
      std::string where = source.type == "STANDARD" ? source.path
                          : source.dsn.empty()      ? source.connection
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
  if (source.type == "STANDARD") std::cout << "path: " << source.path << "\n";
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
