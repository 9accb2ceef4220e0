// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_engine.h"

#include <optional>

#include "store/odbc/odbc_data_sources.h"
#include "store/odbc/odbc_dialect.h"
#include "store/odbc/odbc_login.h"
#include "store/odbc/odbc_table.h"

namespace orvantis::odbc {

namespace {

// The run's deadline, which tells the prompts what the run waits for (a write
// tried again after collisions).
Deadline RunDeadline(const DataSource& source, const EngineServices& services) {
  Deadline deadline(source.deadline);
  deadline.TellWaitsTo(services.prompts);
  return deadline;
}

class OdbcConnection : public Connection {
 public:
  OdbcConnection(const DataSource& source, const EngineServices& services)
      : deadline_(RunDeadline(source, services)),
        link_(Connect(environment_, source, services, deadline_)),
        dialect_(ReadDialect(link_)) {
    if (dialect_.query_timeout) link_.LimitStatementsTo(deadline_);
  }

  bool TableExists(const std::string& table_name) override {
    described_ = DescribeTable(link_, dialect_, table_name);
    described_name_ = table_name;
    return described_->present;
  }

  // The open uses the description that the existence test fetched.
  std::unique_ptr<Cursor> OpenTable(const std::string& table_name) override {
    TableShape shape = described_name_ == table_name && described_
                           ? std::move(*described_)
                           : DescribeTable(link_, dialect_, table_name);
    described_.reset();
    if (!shape.present) {
      throw EDBEngineError("Table " + ServerTableName(table_name) + " not found");
    }
    return odbc::OpenTable(link_, dialect_, deadline_, std::move(shape));
  }

 private:
  Environment environment_;
  Deadline deadline_;  // of the whole run, from its connection
  Link link_;
  Dialect dialect_;
  std::optional<TableShape> described_;
  std::string described_name_;
};

}  // namespace

std::unique_ptr<Connection> ConnectOdbc(const DataSource& source, const EngineServices& services) {
  return std::make_unique<OdbcConnection>(source, services);
}

bool FindOdbcDataSource(const std::string& name, std::string* spelled) {
  try {
    return FindDataSource(name, spelled);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace orvantis::odbc
