// SPDX-License-Identifier: MIT
// orvantis-datasource on Windows: the administrator's tool for directory data
// sources. Lists, adds and removes named data sources, creates an empty GUID
// table in one, and shows what a data source holds. Its arguments come in a
// fixed order (tools/orvantis-datasource.cc is the POSIX tool with GNU options).

#include <sqlite3.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "identifier/guid.h"
#include "runtime/exception.h"
#include "runtime/try_finally.h"
#include "server_sources.h"
#include "store/connect.h"
#include "store/data_source.h"
#include "store/file_system.h"
#include "store/sqlite/sqlite_engine.h"
#include "store/table.h"
#include "store/table_file.h"

namespace orvantis {

// Values are read back by an INI parser that trims blanks, cuts inline comments
// and rejects long lines: refuse what would not survive the trip.
void CheckValue(const std::string& what, const std::string& value) {
  // A semicolon counts only after a blank or tab: "a;b" passes, "a ;b" is refused. The empty test
  // guards front() and back(), which are undefined on an empty string, and the casts keep negative
  // chars out of isspace. The limit of 180 is on the value alone, without its key.
  if (value.find_first_of("\r\n") != std::string::npos || value.find(" ;") != std::string::npos ||
      value.find("\t;") != std::string::npos ||
      (!value.empty() && (isspace(static_cast<unsigned char>(value.front())) ||
                          isspace(static_cast<unsigned char>(value.back())))) ||
      value.size() > 180) {
    throw UsageError("The " + what + " cannot be kept in a data source file: " + value);
  }
}

namespace {

constexpr int kUsageError = 2;

// Goes to standard output when help is asked for, and to standard error after the message of a
// usage error.
constexpr const char* kUsage =
    "Usage: orvantis-datasource COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  list                       list the data sources and the file that defines each\n"
    "  show NAME                  show a data source's settings and its GUID table\n"
    "  add NAME --dir PATH        add a STANDARD data source: a directory of table files\n"
    "  add NAME --postgresql CONNECTION [--user USER]\n"
    "                             add a POSTGRESQL data source: libpq keywords or a URI,\n"
    "                             never a password (~/.pgpass or the login prompt gives it)\n"
    "  remove NAME                remove a data source from the file this tool writes\n"
    "  create-table NAME          create an empty GUID table scid.db in a data source\n"
    "                             (on a server: the table scid in the search path)\n"
    "\n"
    "Data sources are read from $ORVANTIS_DATASOURCES when it is set, else from\n"
    "${XDG_CONFIG_HOME:-~/.config}/orvantis/datasources.ini, then\n"
    "/etc/orvantis/datasources.ini. This tool writes to the first of these.\n";

// Makes a path independent of the directory the tool was started in, since the stored setting is
// read by later runs that may start elsewhere.
std::string Absolute(const std::string& path) {
  if (IsAbsolutePath(path)) return path;
  std::error_code error;
  std::string cwd = std::filesystem::current_path(error).string();
  if (error) throw Exception("Cannot tell the current directory");
  return path.empty() || path == "." ? cwd : JoinPath(cwd, path);
}

// Creates missing parents as well; a directory that is already there is no error.
void MakeDirectories(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw Exception("Cannot create directory " + dir + ": " + error.message());
}

// A file that does not exist gives no lines, which lets `add` start a new one. Line ends are
// dropped here and put back by WriteLines.
std::vector<std::string> ReadLines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Replaces `file` as a whole, so that a failed write never leaves half of it.
void WriteLines(const std::string& file, const std::vector<std::string>& lines) {
  if (std::string dir = DirectoryPart(file); !dir.empty()) MakeDirectories(dir);
  // The temporary file sits beside the target, so the rename stays within one directory.
  std::string temporary = file + ".new";
  {
    // The inner block closes the stream before the rename, because Windows does not normally let
    // an open file be renamed. Truncating discards what an earlier failed run may have left under
    // this name.
    std::ofstream out(temporary, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    // Pushes buffered text out first, so that a full disk shows in the stream's state while the
    // old file is still in place.
    out.flush();
    if (!out) throw Exception("Cannot write " + temporary);
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (error) throw Exception("Cannot replace " + file + ": " + error.message());
}

// The section header's name, or empty when `line` is no section header.
std::string SectionName(const std::string& line) {
  // Blanks before the bracket and any text after the closing one are ignored: for "  [Sales] x",
  // open is 2 and close is 8, so five characters from position 3 give "Sales".
  std::string::size_type open = line.find_first_not_of(" \t");
  if (open == std::string::npos || line[open] != '[') return "";
  std::string::size_type close = line.find(']', open);
  return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

// Prints one tab-separated line for each name. Names are compared through a lower-case copy, so
// "Sales" and "SALES" count as one, while the output keeps the spelling of the file. The result
// depends on the order in which DataSourceFiles gives the files.
int List() {
  std::set<std::string> seen;
  for (const DataSourceFile& file : DataSourceFiles()) {
    for (const DataSource& source : ReadDataSourceFile(file)) {
      std::string key = source.name;
      for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      if (!seen.insert(key).second) continue;  // the first file that defines it wins
      std::string where = source.type == "STANDARD" ? source.path : source.connection;
      std::cout << source.name << "\t" << source.type << "\t" << where << "\t" << source.defined_in
                << "\n";
    }
  }
  return 0;
}

// The settings of a new data source, from `add`'s arguments.
NewSource NewSettings(const std::string& name, const std::vector<std::string>& args) {
  // args[0] is NAME, so the option is at 1 and its value at 2.
  if (args.size() == 3 && args[1] == "--dir") {
    std::string path = Absolute(args[2]);
    CheckValue("path", path);
    return {{"type = STANDARD", "path = " + path}, "directory " + path};
  }
  // An empty result means that the arguments name no server kind; ServerSettings can also throw a
  // more specific usage error itself.
  if (std::optional<NewSource> server = ServerSettings(name, args)) return *server;
  throw UsageError("add takes NAME --dir PATH, or NAME --postgresql CONNECTION [--user USER]");
}

int Add(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("add takes a data source name");
  const std::string& name = args[0];
  // These characters would break the section header or its reading: "a]b" would be written as
  // "[a]b]", which SectionName reads back as "a".
  if (name.empty() || name.find_first_of("[]\r\n;#=") != std::string::npos) {
    throw UsageError("Not a data source name: " + name);
  }
  // Runs before the file is read or written, so refused arguments leave it as it was.
  NewSource added = NewSettings(name, args);
  std::string file = WritableDataSourceFile();
  // Only the file being written is searched. A name defined in another file can still be added
  // here, and the order of the files then decides which definition `list` shows.
  for (const DataSource& source : ReadDataSourceFile({file, false})) {
    if (SameName(source.name, name)) {
      throw Exception("Data source '" + source.name + "' is already defined in " + file);
    }
  }
  std::vector<std::string> lines = ReadLines(file);
  // Sets the new section off with a blank line, unless the file is empty or already ends with one.
  if (!lines.empty() && !lines.back().empty()) lines.push_back("");
  lines.push_back("[" + name + "]");
  lines.insert(lines.end(), added.settings.begin(), added.settings.end());
  WriteLines(file, lines);
  std::cout << "Added data source '" << name << "' (" << added.shown << ") to " << file << "\n";
  return 0;
}

// Copies the file without the named section. A header switches `removing` on or off and the lines
// below it follow, so removing a from "[a]", "k=1", "[b]", "k=2" keeps the last two. Comments and
// blank lines go with the header above them, lines before the first header stay, and a name that
// occurs twice loses both sections.
int Remove(const std::string& name) {
  std::string file = WritableDataSourceFile();
  std::vector<std::string> kept;
  bool removing = false;
  bool found = false;
  for (const std::string& line : ReadLines(file)) {
    std::string section = SectionName(line);
    if (!section.empty()) removing = SameName(section, name);
    found = found || removing;
    if (!removing) kept.push_back(line);
  }
  // Thrown before WriteLines, so an unknown name leaves the file untouched.
  if (!found) throw Exception("Data source '" + name + "' is not defined in " + file);
  WriteLines(file, kept);
  std::cout << "Removed data source '" << name << "' from " << file << "\n";
  return 0;
}

// Server types go to CreateServerTable; for a STANDARD source the table is a new SQLite file in
// its directory.
int CreateTable(const std::string& name) {
  DataSource source = LookUpDataSource(name);
  if (source.type == "POSTGRESQL") return CreateServerTable(source);
  if (source.type != "STANDARD") {
    throw Exception("create-table does not support data sources of type " + source.type);
  }
  std::string dir = source.path.empty() ? "." : source.path;
  // Has to come before the open, whose flags would accept an existing database file as readily as
  // create a new one.
  if (std::optional<std::string> existing = FindTableFile(dir, "scid.db")) {
    throw Exception("A table file already exists: " + *existing);
  }
  std::string path = JoinPath(dir, "scid.db");
  sqlite3* db = nullptr;
  int code =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Failures are collected here rather than thrown at once, so that the handle is closed on every
  // path before the exception leaves.
  std::string error;
  if (code == SQLITE_OK) {
    // One 16-byte binary field; the check keeps other software from storing
    // anything else in it.
    const char* sql =
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE scid (Data BLOB CHECK (Data IS NULL OR "
        "(typeof(Data) = 'blob' AND length(Data) = 16)))";
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      error = message != nullptr ? message : "unknown error";
    }
    // SQLite allocates the message, so SQLite must free it, after the copy into `error`. Freeing
    // null does nothing.
    sqlite3_free(message);
  } else {
    // A failed open normally still yields a handle, which holds the error text and needs closing
    // like any other.
    error = sqlite3_errmsg(db);
  }
  sqlite3_close(db);
  if (!error.empty()) throw Exception("Cannot create " + path + ": " + error);
  std::cout << "Created the empty GUID table " << path << "\n";
  return 0;
}

// Prints the settings first, so they appear even when the table is absent or cannot be opened. An
// absent or empty table is a normal answer with exit code 0.
int Show(const std::string& name) {
  DataSource source = LookUpDataSource(name);
  std::cout << "name: " << source.name << "\ntype: " << source.type << "\n";
  if (source.type == "STANDARD") std::cout << "path: " << source.path << "\n";
  if (!source.connection.empty()) std::cout << "connection: " << source.connection << "\n";
  if (!source.user.empty()) std::cout << "user: " << source.user << "\n";
  std::cout << "defined in: " << source.defined_in << "\n";
  TTable table;
  table.SetDatabaseName(source.name);
  table.SetTableName("scid.db");
  EngineServices services;
  // Hands the table the function that opens SQLite files; it has to be set before the table is
  // used.
  services.open_sqlite_file = &sqlite::OpenSqliteTable;
  table.SetServices(services);
  if (!table.Exists()) {
    std::cout << "table scid.db: absent\n";
    return 0;
  }
  table.Open();
  // The second function closes the table however the first one ends, including by exception. The
  // return for an empty table leaves only the first function, not Show.
  TryFinally(
      [&] {
        if (table.IsEmpty()) {
          std::cout << "table scid.db: empty\n";
          return;
        }
        Guid guid;
        TField& data = table.FieldByName("Data");
        // GetData writes the field's bytes straight into the GUID's image, and is not called for a
        // null field. A false result is reported as blank too.
        if (data.IsNull() || !data.GetData(&guid.image)) {
          std::cout << "table scid.db: first record's Data is blank\n";
        } else {
          std::cout << "table scid.db: GUID " << GuidToText(guid) << "\n";
        }
      },
      [&] { table.Close(); });
  return 0;
}

// Dispatches on the first argument. The argument count is part of each match except for `add`,
// which checks its own because its forms differ in length; "list x" therefore falls through to the
// usage error at the end.
int Run(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("a command is needed");
  const std::string& command = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "list" && rest.empty()) return List();
  if (command == "add") return Add(rest);
  if (command == "remove" && rest.size() == 1) return Remove(rest[0]);
  if (command == "create-table" && rest.size() == 1) return CreateTable(rest[0]);
  if (command == "show" && rest.size() == 1) return Show(rest[0]);
  throw UsageError("unknown command or wrong arguments: " + command);
}

}  // namespace
}  // namespace orvantis

// Exit codes: 0 for success, 2 with the usage text for wrong arguments, 1 for other failures.
// UsageError is itself an Exception, so its handler stands first.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return orvantis::Run(args);
  } catch (const orvantis::UsageError& failure) {
    std::cerr << "orvantis-datasource: " << failure.Message() << "\n\n" << orvantis::kUsage;
    return orvantis::kUsageError;
  } catch (const std::exception& failure) {
    std::cerr << "orvantis-datasource: " << failure.what() << "\n";
    return 1;
  }
}
