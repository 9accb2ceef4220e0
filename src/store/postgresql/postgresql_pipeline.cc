// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_pipeline.h"

#include "runtime/exception.h"

namespace orvantis::postgresql {

namespace {

[[noreturn]] void FailWith(PGconn* connection) {
  throw EDBEngineError(ConnectionErrorText(connection));
}

// The unnamed prepared statement: replaced by the next one, never run.
constexpr const char* kUnnamed = "";

bool SendDescribeOnly(PGconn* connection, const Statement& statement) {
  ParameterArrays arrays(statement.parameters);
  return PQsendPrepare(connection, kUnnamed, statement.sql.c_str(), arrays.count(),
                       arrays.types.data()) == 1 &&
         PQsendDescribePrepared(connection, kUnnamed) == 1;
}

bool SendQuery(PGconn* connection, const Statement& statement) {
  ParameterArrays arrays(statement.parameters);
  return PQsendQueryParams(connection, statement.sql.c_str(), arrays.count(), arrays.types.data(),
                           arrays.values.data(), arrays.lengths.data(), arrays.formats.data(),
                           static_cast<int>(statement.format)) == 1;
}

void Send(PGconn* connection, const Statement& statement) {
  bool sent = statement.describe_only ? SendDescribeOnly(connection, statement)
                                      : SendQuery(connection, statement);
  // The sync point ends the statement's transaction.
  if (!sent || PQpipelineSync(connection) != 1) FailWith(connection);
}

// One request's result, then the end of its results.
ResultHandle ReceiveOne(PGconn* connection) {
  ResultHandle result(PQgetResult(connection));
  if (!result) FailWith(connection);
  ResultHandle end(PQgetResult(connection));
  if (end) FailWith(connection);  // one request gives one result
  return result;
}

// A statement's result (for one described only: the parse's, then the
// description's, which the server skips after a failed parse), then its sync
// point.
ResultHandle Receive(PGconn* connection, const Statement& statement) {
  ResultHandle result = ReceiveOne(connection);
  if (statement.describe_only) {
    ResultHandle description = ReceiveOne(connection);
    if (Succeeded(result.get())) result = std::move(description);
  }
  ResultHandle sync(PQgetResult(connection));
  if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) FailWith(connection);
  return result;
}

// Pipeline mode is left on every path; after a failure the connection is not
// used again, so leaving may fail harmlessly.
class PipelineMode {
 public:
  explicit PipelineMode(PGconn* connection) : connection_(connection) {
    if (PQenterPipelineMode(connection_) != 1) FailWith(connection_);
  }
  ~PipelineMode() { PQexitPipelineMode(connection_); }
  PipelineMode(const PipelineMode&) = delete;
  PipelineMode& operator=(const PipelineMode&) = delete;

 private:
  PGconn* connection_;
};

}  // namespace

std::vector<ResultHandle> RunTogether(PGconn* connection,
                                      const std::vector<Statement>& statements) {
  PipelineMode pipeline(connection);
  for (const Statement& statement : statements) Send(connection, statement);
  std::vector<ResultHandle> results;
  for (const Statement& statement : statements) results.push_back(Receive(connection, statement));
  return results;
}

}  // namespace orvantis::postgresql
