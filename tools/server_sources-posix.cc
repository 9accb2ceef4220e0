/*
 * Handles PostgreSQL data sources through libpq. ServerSettings only checks and formats arguments
 * and makes no connection; CreateServerTable later connects with the stored settings and creates
 * the table.
 */
#include <libpq-fe.h>

#include <iostream>

#include "server_sources.h"
#include "store/postgresql/postgresql_login.h"
#include "store/postgresql/postgresql_table.h"

namespace orvantis {

std::optional<NewSource> ServerSettings(const std::string& name,
                                        const std::vector<std::string>& args) {
  bool with_user = args.size() == 5 && args[3] == "--user";
  if ((args.size() == 3 || with_user) && args[1] == "--postgresql") {
    // Both checks come before the settings are built, so a refused connection string never reaches
    // the file.
    postgresql::RefusePasswordIn(name, args[2]);
    CheckValue("connection", args[2]);
    NewSource source = {{"type = POSTGRESQL", "connection = " + args[2]}, "server " + args[2]};
    if (with_user) {
      CheckValue("user", args[4]);
      source.settings.push_back("user = " + args[4]);
    }
    return source;
  }
  return std::nullopt;
}

// A server's GUID table: scid in the connection's search path, one binary field
// that holds 16 bytes or nothing.
int CreateServerTable(const DataSource& source) {
  postgresql::ConnectionHandle connection = postgresql::Connect(source, EngineServices{});
  std::string table = postgresql::ServerTableName("scid.db");
  // Looks first, so that an existing table gives a message naming the data source instead of the
  // server's own error.
  if (postgresql::DescribeTable(connection.get(), table).present) {
    throw Exception("Data source '" + source.name + "' already has a table " + table);
  }
  // A CHECK that yields null passes in SQL, so a null Data is allowed while a value of 15 or 17
  // bytes is refused.
  postgresql::Execute(connection.get(),
                      "CREATE TABLE " + postgresql::QuoteIdentifier(connection.get(), table) +
                          " (\"Data\" bytea CHECK (octet_length(\"Data\") = 16))");
  // The table was created without a schema, so it went into the current one; asking for it tells
  // the administrator where.
  postgresql::ResultHandle schema =
      postgresql::Execute(connection.get(), "SELECT current_schema()");
  std::cout << "Created the empty GUID table " << table << " in schema "
            << PQgetvalue(schema.get(), 0, 0) << " of data source '" << source.name << "'\n";
  return 0;
}

}  // namespace orvantis
