// SPDX-License-Identifier: MIT
// Table files that are SQLite databases. The table inside is named after the
// file's stem (store/guid_table.h: "scid.db" holds the table "scid").
#pragma once

#include <memory>
#include <string>

#include "store/engine.h"

namespace orvantis::sqlite {

// Opens the table file `path`. Another program's lock on it is waited for,
// and every statement ends, within `services.deadline` (kTableFileDeadline
// when none is given); a wait of more than a second is told to
// `services.prompts`.
std::unique_ptr<Cursor> OpenSqliteTable(const std::string& path, const EngineServices& services);

// Creates the table file `path` holding the empty GUID table, and gives true;
// gives false for a SQLite file there already that holds the table of that
// shape; fails when it cannot, and for a table of another shape with what
// differs.
bool CreateSqliteTable(const std::string& path);

}  // namespace orvantis::sqlite
