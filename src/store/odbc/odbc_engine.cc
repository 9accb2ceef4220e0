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

  std::unique_ptr<Cursor> FindTable(const std::string& table_name) override {
    return Reconnecting([&] { return Find(table_name); });
  }

 private:
  template <typename Operation>
  std::invoke_result_t<Operation> Reconnecting(Operation operation) {
    return orvantis::Reconnecting(
        deadline_, [&] { return lost_; }, [&] { Reconnect(); },
        [&] {
          try {
            return operation();
          } catch (const Failure& failure) {
            if (!IsSessionLost(failure.Diagnostics())) FailNamingTimeOut(link_, dialect_, failure);
            lost_ = true;
            throw PassingFailure(failure.Message());
          }
        });
  }

  // Replaces the link in place: the cursor's reference to it stays good.
  void Reconnect() {
    link_ = Connect(environment_, source_, services_, deadline_);
    if (dialect_.query_timeout) link_.LimitStatementsTo(deadline_);
    lost_ = false;
  }

  std::unique_ptr<Cursor> Find(const std::string& table_name) {
    LimitBusyWait(link_, dialect_, source_, deadline_);
    TableShape shape = DescribeTable(link_, dialect_, table_name);
    if (!shape.present) return nullptr;
    return odbc::OpenTable(link_, dialect_, deadline_, std::move(shape), [this] { Reconnect(); });
  }

  DataSource source_;
  EngineServices services_;
  Environment environment_;
  Deadline deadline_;  // of the whole run, from its connection
  Link link_;
  Dialect dialect_;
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
