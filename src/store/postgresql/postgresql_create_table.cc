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

// A table that is there already: left as it is where it has the shape that
// this function makes, so that set-up can run again; refused with what
// differs otherwise.
std::string ExistingTable(PGconn* connection, const TableShape& shape, const std::string& table,
                          const DataSource& source, const Deadline& deadline) {
  bool slot_is_key =
      shape.order_by == " ORDER BY " + QuoteIdentifier(connection, std::string(kSlotColumn));
  std::string difference = GuardedShapeDifference(shape.fields, slot_is_key);
  if (!difference.empty()) {
    throw EDBEngineError("Data source '" + source.name + "' already has a table " + table +
                         " of another shape: " + difference);
  }
  ResultHandle schema = Execute(connection, deadline, "SELECT current_schema()");
  return AlreadyThere(table, std::string(" in schema ") + PQgetvalue(schema.get(), 0, 0) +
                                 " of data source '" + source.name + "'");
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
  if (TableShape shape = DescribeTable(connection.get(), deadline, table); shape.present) {
    return ExistingTable(connection.get(), shape, table, source, deadline);
  }
  const std::string data = QuoteIdentifier(connection.get(), std::string(kGuidField));
  const std::string slot = QuoteIdentifier(connection.get(), std::string(kSlotColumn));
  Execute(connection.get(), deadline,
          "CREATE TABLE " + QuoteIdentifier(connection.get(), table) + " (" + data +
              " bytea CHECK (octet_length(" + data + ") = 16), " +
              SlotColumnDefinition(slot, "integer") + ")");
  ResultHandle schema = Execute(connection.get(), deadline, "SELECT current_schema()");
  return "Created the empty GUID table " + table + " in schema " + PQgetvalue(schema.get(), 0, 0) +
         " of data source '" + source.name + "'";
}

void CheckSettings(const DataSource& source) {
  RefusePasswordIn(source.name, source.Setting("connection"));
}

}  // namespace orvantis::postgresql
