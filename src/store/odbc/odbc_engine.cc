// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_engine.h"

#include <optional>
#include <type_traits>

#include "store/odbc/odbc_busy_wait.h"
#include "store/odbc/odbc_data_sources.h"
#include "store/odbc/odbc_dialect.h"
#include "store/odbc/odbc_login.h"
#include "store/odbc/odbc_statement_timeout.h"
#include "store/odbc/odbc_table.h"
#include "store/retry.h"
#include "store/server/reconnecting.h"
#include "store/server/run_deadline.h"
#include "store/server/server_text.h"

namespace orvantis::odbc {

namespace {

// A session that the server ended or that was lost (a cluster changing hands)
// is opened again, and the step that failed runs again on it, within the
// deadline. The new session is on the same data source: its dialect is the
// one read first.
class OdbcConnection : public Connection {
 public:
  OdbcConnection(const DataSource& source, const EngineServices& services)
      : source_(source),
        services_(services),
        deadline_(RunDeadline(source, services)),
        link_(Connect(environment_, source_, services_, deadline_)),
        dialect_(ReadDialect(link_)) {
    if (dialect_.query_timeout) link_.LimitStatementsTo(deadline_);
  }

  bool TableExists(const std::string& table_name) override {
    described_ = Reconnecting([&] {
      LimitBusyWait(link_, dialect_, source_, deadline_);
      return DescribeTable(link_, dialect_, table_name);
    });
    described_name_ = table_name;
    return described_->present;
  }

  // The open uses the description that the existence test fetched.
  std::unique_ptr<Cursor> OpenTable(const std::string& table_name) override {
    return Reconnecting([&] { return Open(table_name); });
  }

 private:
  template <typename Step>
  std::invoke_result_t<Step> Reconnecting(Step step) {
    return orvantis::Reconnecting(
        deadline_, [&] { return lost_; }, [&] { Reconnect(); },
        [&] {
          try {
            return step();
          } catch (const Failure& failure) {
            if (!IsSessionLost(failure.Diagnostics())) FailNamingTimeOut(link_, dialect_, failure);
            lost_ = true;
            throw PassingFailure(failure.Message());
          }
        });
  }

  // Replaces the link in place: the cursor's reference to it stays good.
  void Reconnect() {
    described_.reset();
    link_ = Connect(environment_, source_, services_, deadline_);
    if (dialect_.query_timeout) link_.LimitStatementsTo(deadline_);
    lost_ = false;
  }

  std::unique_ptr<Cursor> Open(const std::string& table_name) {
    TableShape shape = described_name_ == table_name && described_
                           ? std::move(*described_)
                           : DescribeTable(link_, dialect_, table_name);
    described_.reset();
    if (!shape.present) {
      throw EDBEngineError("Table " + ServerTableName(table_name) + " not found");
    }
    return odbc::OpenTable(link_, dialect_, deadline_, std::move(shape), [this] { Reconnect(); });
  }

  DataSource source_;
  EngineServices services_;
  Environment environment_;
  Deadline deadline_;  // of the whole run, from its connection
  Link link_;
  Dialect dialect_;
  std::optional<TableShape> described_;
  std::string described_name_;
  bool lost_ = false;  // the link's session is gone: the next step reconnects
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
