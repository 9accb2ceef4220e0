// SPDX-License-Identifier: MIT
// The PostgreSQL engine module: server data sources through libpq, which also
// reaches the servers that speak its protocol. The queries use nothing that
// such servers lack (no ctid, no LOCK TABLE, no advisory locks), and settings
// of PostgreSQL's own are made only where the server has them.

#include <optional>
#include <type_traits>

#include "runtime/exception.h"
#include "store/postgresql/postgresql_answer.h"
#include "store/postgresql/postgresql_engine.h"
#include "store/postgresql/postgresql_login.h"
#include "store/postgresql/postgresql_other_sessions.h"
#include "store/postgresql/postgresql_result.h"
#include "store/postgresql/postgresql_table.h"
#include "store/retry.h"
#include "store/server/confirmation.h"
#include "store/server/reconnecting.h"
#include "store/server/run_deadline.h"
#include "store/server/server_text.h"
#include "store/server/standby_setting.h"

namespace orvantis::postgresql {

namespace {

// A session that the server ended or that was lost (a cluster changing
// hands) is opened again, and the step that failed runs again on it, within
// the deadline.
class PostgresqlConnection : public Connection {
 public:
  PostgresqlConnection(const DataSource& source, const EngineServices& services)
      : source_(source),
        services_(services),
        deadline_(RunDeadline(source, services)),
        expected_{.required = RequiresSynchronousStandbys(source)},
        connection_(Connect(source_, services_, deadline_, Session::kAny, &typed_password_)) {}

  // One round trip describes the table and reads its first record; the
  // cursor opens on what it fetched.
  std::unique_ptr<Cursor> FindTable(const std::string& table_name) override {
    return Reconnecting(
        [&] { return TellingTheLock(table_name, [&] { return Find(table_name); }); });
  }

 private:
  // A read that another session's lock on the table kept waiting until the
  // run cancelled it names the lock where the server tells it.
  template <typename Operation>
  std::invoke_result_t<Operation> TellingTheLock(const std::string& table_name,
                                                 Operation operation) {
    try {
      return operation();
    } catch (const AnswerCancelled&) {
      std::string quoted = QuoteIdentifier(connection_.get(), ServerTableName(table_name));
      std::string holder = LockHolder(connection_.get(), deadline_, quoted);
      if (holder.empty()) throw;
      throw EWaitEnded(LockHeld(quoted, deadline_, holder));
    }
  }

  template <typename Operation>
  std::invoke_result_t<Operation> Reconnecting(Operation operation) {
    return orvantis::Reconnecting(
        deadline_, [&] { return !Usable(connection_.get()); },
        [&] {
          connection_ = Connect(source_, services_, deadline_, Session::kAny, &typed_password_);
        },
        operation);
  }

  std::unique_ptr<Cursor> Find(const std::string& table_name) {
    DescribedTable described = DescribeTableReadingAhead(connection_.get(), deadline_, table_name);
    if (!described.shape.present) return nullptr;
    return postgresql::OpenTable(
        connection_.get(), deadline_, table_name, std::move(described.shape),
        std::move(described.first_record),
        [this] {
          return Connect(source_, services_, deadline_, Session::kReadWrite, &typed_password_);
        },
        expected_);
  }

 private:
  // For a session on the primary, when this one is on a standby.
  DataSource source_;
  EngineServices services_;
  Secret typed_password_;  // typed at the login prompt, if the server asked
  Deadline deadline_;      // of the whole run, from its first connection
  StandbysExpected expected_;
  ConnectionHandle connection_;
};

}  // namespace

std::unique_ptr<Connection> ConnectPostgresql(const DataSource& source,
                                              const EngineServices& services) {
  return std::make_unique<PostgresqlConnection>(source, services);
}

}  // namespace orvantis::postgresql
