// SPDX-License-Identifier: MIT
#include <iostream>

#include "desktop/terminal_prompts.h"
#include "store/guid_table.h"
#include "store/postgresql/postgresql_login.h"
#include "store/postgresql/postgresql_table.h"
#include "store/server/server_text.h"
#include "tools/postgresql_source.h"

namespace orvantis::tool {

NewSource PostgresqlSource(const std::string& name, const CommandLine& line) {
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

// A server's GUID table: scid in the connection's search path, one binary field
// that holds 16 bytes or nothing, and the key Slot that admits one record
// only: a second run's insert is refused by the key, whatever isolation the
// session runs at. A server that asks for a password gets it
// from the program's login prompt.
int CreatePostgresqlTable(const DataSource& source) {
  EngineServices services;
  services.prompts = &ProgramPrompts();
  Deadline deadline(source.deadline);
  postgresql::ConnectionHandle connection = postgresql::Connect(source, services, deadline);
  std::string table = ServerTableName(std::string(kGuidTableFile));
  if (postgresql::DescribeTable(connection.get(), deadline, table).present) {
    throw Exception("Data source '" + source.name + "' already has a table " + table);
  }
  postgresql::Execute(connection.get(), deadline,
                      "CREATE TABLE " + postgresql::QuoteIdentifier(connection.get(), table) +
                          " (\"Data\" bytea CHECK (octet_length(\"Data\") = 16), "
                          "\"Slot\" integer NOT NULL DEFAULT 1 PRIMARY KEY CHECK (\"Slot\" = 1))");
  postgresql::ResultHandle schema =
      postgresql::Execute(connection.get(), deadline, "SELECT current_schema()");
  std::cout << "Created the empty GUID table " << table << " in schema "
            << PQgetvalue(schema.get(), 0, 0) << " of data source '" << source.name << "'\n";
  return 0;
}

}  // namespace orvantis::tool
