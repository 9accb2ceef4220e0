// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_result.h"

#include "runtime/exception.h"
#include "store/postgresql/postgresql_answer.h"
#include "store/retry.h"
#include "store/server/postgresql_states.h"
#include "store/server/server_text.h"
#include "store/server/verbose_message.h"

namespace orvantis::postgresql {

// The arrays borrow the values' memory instead of copying it, so the parameters must outlive them
// and stay unchanged until libpq has taken the query.
ParameterArrays::ParameterArrays(const std::vector<Parameter>& parameters) {
  for (const Parameter& parameter : parameters) {
    types.push_back(parameter.type);
    values.push_back(parameter.value.data());
    lengths.push_back(static_cast<int>(parameter.value.size()));
    formats.push_back(parameter.binary ? 1 : 0);
  }
}

// An error reported by the server comes back as a result, not as an exception, so callers must
// test it with Succeeded. Execute does that for them.
ResultHandle Run(PGconn* connection, const Deadline& deadline, const std::string& sql,
                 const std::vector<Parameter>& parameters, Format format) {
  ParameterArrays arrays(parameters);
  if (PQsendQueryParams(connection, sql.c_str(), arrays.count(), arrays.types.data(),
                        arrays.values.data(), arrays.lengths.data(), arrays.formats.data(),
                        static_cast<int>(format)) != 1) {
    FailWithConnection(connection);
  }
  // libpq accepts no further query until its results have been read to the terminating null, so
  // the loop drains them and keeps the last. No result at all counts as a connection failure.
  ResultHandle last;
  while (ResultHandle next = NextResult(connection, deadline)) last = std::move(next);
  if (!last) FailWithConnection(connection);
  return last;
}

// A query that finds no rows still succeeds. Any other status, such as PGRES_PIPELINE_ABORTED,
// counts as failure.
bool Succeeded(const PGresult* result) {
  ExecStatusType status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Empty when the result carries no code, as with an error that libpq raised itself.
std::string SqlState(const PGresult* result) {
  const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  return state != nullptr ? state : "";
}

std::string ErrorText(const PGresult* result, const PGconn* connection) {
  const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
  if (primary != nullptr && *primary != '\0') return primary;
  std::string text = WithoutTrailingLineBreaks(PQresultErrorMessage(result));
  return text.empty() ? ConnectionErrorText(connection) : text;
}

// Codes go first: dropping a final LOCATION line exposes the line break before it, which the
// trimming then removes.
std::string ConnectionErrorText(const PGconn* connection) {
  std::string text = WithoutTrailingLineBreaks(WithoutCodes(PQerrorMessage(connection)));
  return text.empty() ? "The database server did not answer" : text;
}

ResultHandle Execute(PGconn* connection, const Deadline& deadline, const std::string& sql,
                     const std::vector<Parameter>& parameters, Format format) {
  ResultHandle result = Run(connection, deadline, sql, parameters, format);
  if (!Succeeded(result.get())) FailWith(result.get(), connection);
  return result;
}

void FailWith(const PGresult* result, const PGconn* connection) {
  std::string state = result != nullptr ? SqlState(result) : "";
  std::string message =
      result != nullptr ? ErrorText(result, connection) : ConnectionErrorText(connection);
  if (PostgresqlMeaning(state, message) == FailureMeaning::kServerNotReady ||
      PQstatus(connection) == CONNECTION_BAD) {
    throw PassingFailure(message);
  }
  throw EDBEngineError(message);
}

void FailWithConnection(const PGconn* connection) { FailWith(nullptr, connection); }

// The result includes the surrounding double quotes. The holder frees libpq's buffer after the
// copy is made, and also if making that copy throws.
std::string QuoteIdentifier(PGconn* connection, const std::string& name) {
  std::unique_ptr<char, void (*)(void*)> quoted(
      PQescapeIdentifier(connection, name.data(), name.size()), PQfreemem);
  if (!quoted) throw EDBEngineError(ConnectionErrorText(connection));
  return quoted.get();
}

}  // namespace orvantis::postgresql
