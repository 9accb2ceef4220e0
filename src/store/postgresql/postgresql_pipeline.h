// SPDX-License-Identifier: MIT
// Statements sent to the server together and answered in one round trip
// (libpq's pipeline mode), in one transaction: the settings that one makes
// for its transaction hold for the next, and a server session that a pooler
// hands from client to client is held for all of them. A failure of one
// leaves the earlier ones' results and fails the later ones.
#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

#include "store/postgresql/postgresql_result.h"

namespace orvantis::postgresql {

struct PipelinedQuery {
  std::string sql;
  std::vector<Parameter> parameters;
  Format format = Format::kText;
  // Parsed and described, never run: its result holds the row description
  // (the columns' names and types), which costs the server no planning.
  bool describe_only = false;
};

// One result per statement, in order; each may hold the statement's error (a
// statement described only: the error of parsing it). A failure only when the
// connection fails, or when the answer has not come by the deadline.
std::vector<ResultHandle> RunTogether(PGconn* connection, const Deadline& deadline,
                                      const std::vector<PipelinedQuery>& statements);

// The parts, for statements whose answers are taken one by one (a wait of
// its own for one of them): libpq's pipeline mode, left on every path; after
// a failure the connection is not used again, so leaving may fail harmlessly.
class PipelineMode {
 public:
  explicit PipelineMode(PGconn* connection);
  ~PipelineMode();
  PipelineMode(const PipelineMode&) = delete;
  PipelineMode& operator=(const PipelineMode&) = delete;

 private:
  PGconn* connection_;
};

// Sends one statement in pipeline mode.
void Send(PGconn* connection, const PipelinedQuery& statement);

// One statement's result (PGRES_PIPELINE_ABORTED after an earlier failure),
// then the end of its results, by the deadline.
ResultHandle ReceiveOne(PGconn* connection, const Deadline& deadline);

// The sync point that ends the statements' one transaction.
void ReceiveSync(PGconn* connection, const Deadline& deadline);

}  // namespace orvantis::postgresql
