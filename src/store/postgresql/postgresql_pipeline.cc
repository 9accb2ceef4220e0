// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_pipeline.h"

#include "runtime/exception.h"
#include "store/postgresql/postgresql_answer.h"

namespace orvantis::postgresql {

namespace {

// The unnamed prepared statement: replaced by the next one, never run.
constexpr const char* kUnnamed = "";

bool SendDescribeOnly(PGconn* connection, const PipelinedQuery& statement) {
  ParameterArrays arrays(statement.parameters);
  return PQsendPrepare(connection, kUnnamed, statement.sql.c_str(), arrays.count(),
                       arrays.types.data()) == 1 &&
         PQsendDescribePrepared(connection, kUnnamed) == 1;
}

bool SendQuery(PGconn* connection, const PipelinedQuery& statement) {
  ParameterArrays arrays(statement.parameters);
  return PQsendQueryParams(connection, statement.sql.c_str(), arrays.count(), arrays.types.data(),
                           arrays.values.data(), arrays.lengths.data(), arrays.formats.data(),
                           static_cast<int>(statement.format)) == 1;
}

}  // namespace

void Send(PGconn* connection, const PipelinedQuery& statement) {
  bool sent = statement.describe_only ? SendDescribeOnly(connection, statement)
                                      : SendQuery(connection, statement);
  if (!sent) FailWithConnection(connection);
}

ResultHandle ReceiveOne(PGconn* connection, const Deadline& deadline) {
  ResultHandle result = NextResult(connection, deadline);
  if (!result) FailWithConnection(connection);
  ResultHandle end = NextResult(connection, deadline);
  if (end) FailWithConnection(connection);  // one request gives one result
  return result;
}

namespace {

// A statement's result; for one described only, the parse's, then the
// description's (aborted after a failed parse), and the parse's failure wins.
ResultHandle Receive(PGconn* connection, const Deadline& deadline,
                     const PipelinedQuery& statement) {
  ResultHandle result = ReceiveOne(connection, deadline);
  if (statement.describe_only) {
    ResultHandle description = ReceiveOne(connection, deadline);
    if (Succeeded(result.get())) result = std::move(description);
  }
  return result;
}

}  // namespace

void ReceiveSync(PGconn* connection, const Deadline& deadline) {
  ResultHandle sync = NextResult(connection, deadline);
  if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) FailWithConnection(connection);
}

PipelineMode::PipelineMode(PGconn* connection) : connection_(connection) {
  if (PQenterPipelineMode(connection_) != 1) FailWithConnection(connection_);
}

PipelineMode::~PipelineMode() { PQexitPipelineMode(connection_); }

std::vector<ResultHandle> RunTogether(PGconn* connection, const Deadline& deadline,
                                      const std::vector<PipelinedQuery>& statements) {
  PipelineMode pipeline(connection);
  for (const PipelinedQuery& statement : statements) Send(connection, statement);
  if (PQpipelineSync(connection) != 1) FailWithConnection(connection);
  std::vector<ResultHandle> results;
  for (const PipelinedQuery& statement : statements)
    results.push_back(Receive(connection, deadline, statement));
  ReceiveSync(connection, deadline);
  return results;
}

}  // namespace orvantis::postgresql
