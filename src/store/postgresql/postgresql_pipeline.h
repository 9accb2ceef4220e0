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

struct Statement {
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
                                      const std::vector<Statement>& statements);

}  // namespace orvantis::postgresql
