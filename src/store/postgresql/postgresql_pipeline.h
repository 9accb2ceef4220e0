// SPDX-License-Identifier: MIT
// Statements sent to the server together and answered in one round trip
// (libpq's pipeline mode). Each runs in a transaction of its own, so a failure
// of one leaves the others' results and settings as they are.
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
// connection fails.
std::vector<ResultHandle> RunTogether(PGconn* connection, const std::vector<Statement>& statements);

}  // namespace orvantis::postgresql
