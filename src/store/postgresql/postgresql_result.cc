// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_result.h"

#include "runtime/exception.h"

namespace orvantis::postgresql {

namespace {

std::string WithoutTrailingLineBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

ParameterArrays::ParameterArrays(const std::vector<Parameter>& parameters) {
  for (const Parameter& parameter : parameters) {
    types.push_back(parameter.type);
    values.push_back(parameter.value.data());
    lengths.push_back(static_cast<int>(parameter.value.size()));
    formats.push_back(parameter.binary ? 1 : 0);
  }
}

ResultHandle Run(PGconn* connection, const std::string& sql,
                 const std::vector<Parameter>& parameters, Format format) {
  ParameterArrays arrays(parameters);
  ResultHandle result(PQexecParams(connection, sql.c_str(), arrays.count(), arrays.types.data(),
                                   arrays.values.data(), arrays.lengths.data(),
                                   arrays.formats.data(), static_cast<int>(format)));
  if (!result) throw EDBEngineError(ConnectionErrorText(connection));
  return result;
}

bool Succeeded(const PGresult* result) {
  ExecStatusType status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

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

std::string ConnectionErrorText(const PGconn* connection) {
  std::string text = WithoutTrailingLineBreaks(PQerrorMessage(connection));
  return text.empty() ? "The database server did not answer" : text;
}

ResultHandle Execute(PGconn* connection, const std::string& sql,
                     const std::vector<Parameter>& parameters, Format format) {
  ResultHandle result = Run(connection, sql, parameters, format);
  if (!Succeeded(result.get())) throw EDBEngineError(ErrorText(result.get(), connection));
  return result;
}

std::string QuoteIdentifier(PGconn* connection, const std::string& name) {
  std::unique_ptr<char, void (*)(void*)> quoted(
      PQescapeIdentifier(connection, name.data(), name.size()), PQfreemem);
  if (!quoted) throw EDBEngineError(ConnectionErrorText(connection));
  return quoted.get();
}

}  // namespace orvantis::postgresql
