// SPDX-License-Identifier: MIT
// Table files of a directory data source: finding one by name, and telling its
// engine by its first bytes.
#pragma once

#include <optional>
#include <string>

namespace orvantis {

// The path of `table_name` in `directory` (empty: the current directory): the
// exact name, else the one name there that matches it without regard to case.
// Nothing when there is no such name; a failure when several names match.
std::optional<std::string> FindTableFile(const std::string& directory,
                                         const std::string& table_name);

enum class TableFileKind { kSqlite, kParadox };

// The engine of the table file at `path`, from its first bytes; a failure that
// says so when the file is no table. The file is opened for reading only and
// closed again before any engine opens it.
TableFileKind IdentifyTableFile(const std::string& path);

}  // namespace orvantis
