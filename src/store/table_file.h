// Table files of a directory data source: finding one by name, and telling its
// engine by its first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orvantis {

// The path of `table_name` in `directory` (empty: the current directory): the
// exact name, else the one name there that matches it without regard to case.
// Nothing when there is no such name; a failure when several names match.
std::optional<std::string> FindTableFile(const std::string& directory,
                                         const std::string& table_name);

// True when the table file found at `path` is present: a file, not a
// directory. A name whose target cannot be reached (a link to a missing file)
// is a failure, never an absent table.
bool TableFilePresent(const std::string& path);

enum class TableFileKind { kSqlite, kParadox };

// The engine of the table file at `path`, from its first bytes; a failure that
// says so when the file is no table, or no regular file. The file is opened for reading only and
// closed again before any engine opens it.
TableFileKind IdentifyTableFile(const std::string& path);

// The engine that the first `size` bytes of a file of `file_size` bytes name,
// if any.
std::optional<TableFileKind> KindOfTableHead(const std::uint8_t* head, std::size_t size,
                                             std::uint64_t file_size);

}  // namespace orvantis
