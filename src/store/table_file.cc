// SPDX-License-Identifier: MIT
#include "store/table_file.h"

#include <string.h>
#include <strings.h>

#include <cstdint>

#include "runtime/exception.h"
#include "store/file_system.h"
#include "store/paradox_header.h"

namespace orvantis {

// Looks for the exact path first and lists the directory only when that is missing, so "scid.db"
// wins even with "SCID.DB" beside it. Whatever exists under the exact name is returned, regardless
// of its kind.
std::optional<std::string> FindTableFile(const std::string& directory,
                                         const std::string& table_name) {
  std::string exact = JoinPath(directory, table_name);
  std::string why;
  std::optional<PathKind> kind = KindOf(exact, &why);
  if (!kind) throw EDBEngineError("Cannot look for table " + exact + ": " + why);
  if (*kind != PathKind::kMissing) return exact;
  std::string dir = directory.empty() ? "." : directory;
  std::optional<std::vector<std::string>> names = DirectoryNames(dir, &why);
  if (!names) throw EDBEngineError("Cannot list directory " + dir + ": " + why);
  std::optional<std::string> found;
  for (const std::string& name : *names) {
    if (strcasecmp(name.c_str(), table_name.c_str()) != 0) continue;
    // The search goes on after a match to catch a second one: with "Scid.db" and "SCID.DB" both
    // there, asking for "scid.db" fails instead of depending on the listing order.
    if (found) {
      throw EDBEngineError("Several files in " + dir + " match table " + table_name +
                           " without regard to case");
    }
    found = JoinPath(directory, name);
  }
  return found;
}

TableFileKind IdentifyTableFile(const std::string& path) {
  std::string why;
  bool opening = false;
  std::optional<FileHead> head = ReadFileHead(path, kParadoxHeaderPeek, &why, &opening);
  if (!head)
    throw EDBEngineError((opening ? "Cannot open table " : "Cannot read table ") + path + ": " +
                         why);
  const std::vector<std::uint8_t>& bytes = head->bytes;
  static constexpr char kSqliteMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
  // The size test comes first, so that memcmp never reads past the end of a shorter file's bytes.
  if (bytes.size() >= 16 && memcmp(bytes.data(), kSqliteMagic, 16) == 0) {
    return TableFileKind::kSqlite;
  }
  if (LooksLikeParadoxHeader(bytes.data(), bytes.size(), head->size))
    return TableFileKind::kParadox;
  // Both outcomes are failures; the empty file is told apart only to give a clearer message.
  if (bytes.empty()) throw EDBEngineError("Table file " + path + " is empty: it is not a table");
  throw EDBEngineError("Table file " + path + " is not a table of a known kind");
}

}  // namespace orvantis
