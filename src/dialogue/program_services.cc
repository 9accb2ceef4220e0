// SPDX-License-Identifier: MIT
#include "dialogue/program_services.h"

#include "desktop/terminal_prompts.h"
#include "store/sqlite/sqlite_engine.h"

namespace orvantis {

// Hands out the shared prompts and the SQLite entry points by address; the deadline keeps its
// default until a caller sets it.
EngineServices ProgramEngineServices() {
  EngineServices services;
  services.prompts = &ProgramPrompts();
  services.open_sqlite_file = &sqlite::OpenSqliteTable;
  services.create_sqlite_file = &sqlite::CreateSqliteTable;
  return services;
}

}  // namespace orvantis
