// SPDX-License-Identifier: MIT
// Handles of libpq (a connection, a query result) that release themselves, and
// the running of one statement with its failure turned into the engine's own
// message.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "store/deadline.h"

namespace orvantis::postgresql {

struct ConnectionCloser {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
using ConnectionHandle = std::unique_ptr<PGconn, ConnectionCloser>;

struct ResultCloser {
  void operator()(PGresult* result) const { PQclear(result); }
};
using ResultHandle = std::unique_ptr<PGresult, ResultCloser>;

// The type of binary strings (bytea) in the server's catalog: the type of the
// field that holds the GUID, and of the parameter that writes it.
constexpr Oid kByteaOid = 17;

// One parameter of a statement: text, or raw bytes sent in binary form.
struct Parameter {
  std::string value;
  Oid type = 0;  // 0: the server infers it
  bool binary = false;
};

enum class Format { kText = 0, kBinary = 1 };

// Parameters in the arrays that libpq takes; they point into the parameters,
// which must outlive them.
struct ParameterArrays {
  explicit ParameterArrays(const std::vector<Parameter>& parameters);
  int count() const { return static_cast<int>(values.size()); }

  std::vector<Oid> types;
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
};

// Runs `sql` with its parameters (never spliced into the text) and gives the
// result, which may hold an error. A failure only when libpq gives no result at
// all (the connection is lost, memory ran out), or when the answer has not
// come by the deadline: the connection is then busy, and not used again.
ResultHandle Run(PGconn* connection, const Deadline& deadline, const std::string& sql,
                 const std::vector<Parameter>& parameters = {}, Format format = Format::kText);

bool Succeeded(const PGresult* result);
// The five-character SQLSTATE of a failed result, or "".
std::string SqlState(const PGresult* result);
// The server's primary message (without "ERROR:" or the detail lines), else
// libpq's own message without its trailing line break.
std::string ErrorText(const PGresult* result, const PGconn* connection);
// libpq's message about the connection, without its trailing line break, and
// without the SQLSTATEs and the places in the server's source that a verbose
// connection's messages carry.
std::string ConnectionErrorText(const PGconn* connection);

// The failure of a statement whose result is `result` (null: none came), as
// the engine raises it. A session that the server ended because it is being
// shut down, restarted after a crash, or not ready (57P01, 57P02, 57P03), and a
// connection that was lost, are failures that pass: a cluster changing hands
// ends sessions that way, and a new session may reach the new primary.
[[noreturn]] void FailWith(const PGresult* result, const PGconn* connection);
// The same for a connection that gave no result at all.
[[noreturn]] void FailWithConnection(const PGconn* connection);

// Runs `sql` and fails with the engine's message unless it succeeded.
ResultHandle Execute(PGconn* connection, const Deadline& deadline, const std::string& sql,
                     const std::vector<Parameter>& parameters = {}, Format format = Format::kText);

// `name` as a quoted identifier, so that it is only ever taken as a name.
std::string QuoteIdentifier(PGconn* connection, const std::string& name);

}  // namespace orvantis::postgresql
