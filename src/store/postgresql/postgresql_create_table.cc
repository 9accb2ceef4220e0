// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_create_table.h"

#include "runtime/exception.h"
#include "store/guid_table.h"
#include "store/postgresql/postgresql_login.h"
#include "store/postgresql/postgresql_result.h"
#include "store/postgresql/postgresql_table.h"
#include "store/server/server_text.h"

namespace orvantis::postgresql {

namespace {

// A column name of the GUID table in double quotes, as its mixed case needs.
// Built by appending: GCC 12 at -O3 takes `"\"" + std::string(...)` for an
// overlapping copy (-Wrestrict) and fails the warnings-as-errors build.
std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  quoted.append(name).append("\"");
  return quoted;
}

}  // namespace

// One binary field that holds 16 bytes or nothing, and the key Slot that
// admits one record only: a second run's insert is refused by the key,
// whatever isolation the session runs at. A server that asks for a password
// gets it from the program's login prompt.
std::string CreateGuidTable(const DataSource& source, const EngineServices& services) {
  Deadline deadline(source.deadline);
  ConnectionHandle connection = Connect(source, services, deadline);
  std::string table = ServerTableName(std::string(kGuidTableFile));
  if (DescribeTable(connection.get(), deadline, table).present) {
    throw EDBEngineError("Data source '" + source.name + "' already has a table " + table);
  }
  Execute(connection.get(), deadline,
          "CREATE TABLE " + QuoteIdentifier(connection.get(), table) + " (" + Quoted(kGuidField) +
              " bytea CHECK (octet_length(" + Quoted(kGuidField) + ") = 16), " +
              SlotColumnDefinition(Quoted(kSlotColumn), "integer") + ")");
  ResultHandle schema = Execute(connection.get(), deadline, "SELECT current_schema()");
  return "Created the empty GUID table " + table + " in schema " + PQgetvalue(schema.get(), 0, 0) +
         " of data source '" + source.name + "'";
}

void CheckSettings(const DataSource& source) {
  RefusePasswordIn(source.name, source.Setting("connection"));
}

}  // namespace orvantis::postgresql
