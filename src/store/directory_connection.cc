// SPDX-License-Identifier: MIT
#include "store/directory_connection.h"

#include <chrono>

#include "runtime/exception.h"
#include "runtime/module.h"
#include "runtime/visible_text.h"
#include "store/data_source_kinds.h"
#include "store/engine_import.h"
#include "store/file_system.h"
#include "store/guid_table.h"
#include "store/table_file.h"

namespace orvantis {

namespace {

// Serves a folder as a connection whose tables are files, and creates the empty GUID table in such
// a folder. ConnectDirectory first checks that the folder can be read, then hands over a
// connection; its FindTable looks the file up by name, and the file's content, not the data
// source, decides which engine opens it. SQLite goes through a function that the program supplies,
// Paradox through a module loaded at that moment. An absent table is a null cursor, while a file
// that is there but cannot be reached or recognised is a failure.
class DirectoryConnection : public Connection {
 public:
  // The table file's engine waits within the data source's deadline.
  DirectoryConnection(std::string directory, const EngineServices& services,
                      std::chrono::milliseconds deadline)
      : directory_(std::move(directory)), services_(services) {
    // Set on this object's own copy of the services, so the caller's keep their deadline.
    services_.deadline = deadline;
  }

  // Present means a file, not a directory, of that name.
  std::unique_ptr<Cursor> FindTable(const std::string& table_name) override {
    std::optional<std::string> path = FindTableFile(directory_, table_name);
    if (!path) return nullptr;
    // A name whose target cannot be reached (a link to an unmounted share) is
    // no absent table.
    std::string why;
    std::optional<PathKind> kind = KindOf(*path, &why);
    if (!kind) throw EDBEngineError("Cannot reach table file " + *path + ": " + why);
    if (*kind != PathKind::kFile) return nullptr;
    return OpenFile(*path);
  }

 private:
  std::unique_ptr<Cursor> OpenFile(const std::string& path) {
    // There is no default branch: a file of any other kind leaves the switch and meets the failure
    // at the end.
    switch (IdentifyTableFile(path)) {
      case TableFileKind::kSqlite:
        if (services_.open_sqlite_file == nullptr) {
          throw EDBEngineError("Table file " + path +
                               " is a SQLite database, which this program cannot open");
        }
        TraceStep(services_.prompts,
                  [&] { return "table file " + VisibleText(path) + ": SQLite, linked in"; });
        return services_.open_sqlite_file(path, services_);
      case TableFileKind::kParadox: {
        // Throws where the build has no such module, before anything is traced or loaded.
        const ModuleFile module = EngineModuleNamed("paradox");
        TraceStep(services_.prompts, [&] {
          return "table file " + VisibleText(path) + ": Paradox, module " +
                 VisibleText(ModuleFilePath(module));
        });
        return LoadEngine(module).OpenFile(path, services_);
      }
    }
    throw EDBEngineError("Table file " + path + " is not a table of a known kind");
  }

  std::string directory_;
  EngineServices services_;
};

// The folder's path; empty for the current directory.
const std::string& PathOf(const DataSource& source) { return source.Setting("path"); }

}  // namespace

std::unique_ptr<Connection> ConnectDirectory(const DataSource& source,
                                             const EngineServices& services) {
  // "." serves the check and the messages; the connection below still gets the path as the data
  // source gives it, empty or not.
  std::string shown = PathOf(source).empty() ? "." : PathOf(source);
  std::string why = WhyNoReadableDirectory(shown);
  if (!why.empty()) {
    throw EDBEngineError("Cannot reach the directory " + shown + " of data source '" + source.name +
                         "': " + why);
  }
  TraceStep(services.prompts, [&] { return "folder " + VisibleText(shown) + " reached"; });
  return std::make_unique<DirectoryConnection>(PathOf(source), services, source.deadline);
}

std::string CreateDirectoryTable(const DataSource& source, const EngineServices& services) {
  std::string dir = PathOf(source).empty() ? "." : PathOf(source);
  // Looked up before anything is written, so that a table file of another engine is refused and
  // not joined by a second one.
  std::optional<std::string> existing = FindTableFile(dir, std::string(kGuidTableFile));
  // A table file of another engine is none that this tool makes or judges.
  if (existing && IdentifyTableFile(*existing) != TableFileKind::kSqlite) {
    throw Exception("A table file already exists: " + *existing +
                    ", not a SQLite database; it is left as it is");
  }
  if (services.create_sqlite_file == nullptr) {
    throw EDBEngineError("This program cannot create SQLite table files");
  }
  // A SQLite file already found is passed on under its own path; otherwise the path is the folder
  // joined with the standard file name.
  std::string path = existing.value_or(JoinPath(dir, std::string(kGuidTableFile)));
  // False is answered with a text and not an exception, so running this again on a folder that has
  // its table is no failure.
  if (!services.create_sqlite_file(path)) return AlreadyThere(path, "");
  return "Created the empty GUID table " + path;
}

}  // namespace orvantis
