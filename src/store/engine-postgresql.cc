// The PostgreSQL engine module: server data sources through libpq, which also
// reaches the servers that speak its protocol. The queries use nothing that
// such servers lack (no ctid, no LOCK TABLE, no advisory locks), and settings
// of PostgreSQL's own are made only where the server has them.

#include <optional>

#include "runtime/exception.h"
#include "store/engine.h"
#include "store/postgresql_login.h"
#include "store/postgresql_result.h"
#include "store/postgresql_table.h"

namespace orvantis {

namespace {

class PostgresqlConnection : public Connection {
 public:
  explicit PostgresqlConnection(pg::ConnectionHandle connection)
      : connection_(std::move(connection)) {}

  bool TableExists(const std::string& table_name) override { return Describe(table_name).present; }

  // The open uses the description that the existence test fetched.
  std::unique_ptr<Cursor> OpenTable(const std::string& table_name) override {
    pg::TableShape shape = described_name_ == table_name && described_
                               ? std::move(*described_)
                               : pg::DescribeTable(connection_.get(), table_name);
    described_.reset();
    if (!shape.present) {
      throw EDBEngineError("relation \"" + pg::ServerTableName(table_name) + "\" does not exist");
    }
    return pg::OpenTable(connection_.get(), std::move(shape));
  }

 private:
  const pg::TableShape& Describe(const std::string& table_name) {
    described_ = pg::DescribeTable(connection_.get(), table_name);
    described_name_ = table_name;
    return *described_;
  }

  pg::ConnectionHandle connection_;
  std::optional<pg::TableShape> described_;
  std::string described_name_;
};

std::unique_ptr<Connection> ConnectPostgresql(const DataSource& source,
                                              const EngineServices& services) {
  return std::make_unique<PostgresqlConnection>(pg::Connect(source, services));
}

constexpr EngineEntry kEntry = {kThisModuleHeader, &ConnectPostgresql, nullptr, nullptr};

}  // namespace

}  // namespace orvantis

extern "C" __attribute__((visibility("default"))) const orvantis::ModuleHeader*
orvantis_engine_entry() {
  return &orvantis::kEntry.header;
}
