// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_result.h"

#include <cctype>

#include "runtime/exception.h"
#include "store/postgresql/postgresql_answer.h"
#include "store/retry.h"

namespace orvantis::postgresql {

namespace {

// Text made only of line breaks becomes empty, which the callers take as the sign to fall back to
// another message.
std::string WithoutTrailingLineBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// "LABEL:  function, file.c:123" and its line break.
bool IsSourcePlace(const std::string& line) {
  std::size_t label = line.find(":  ");
  std::size_t source = line.rfind(".c:");
  // A missing comma gives npos, which is greater than any position, so this one comparison rejects
  // both a line without ", " and one where it comes after the file name.
  if (label == std::string::npos || source == std::string::npos || source < label ||
      line.find(", ", label) > source) {
    return false;
  }
  // Skips the three characters of ".c:". In "auth.c:326" the digits must then run to the end of
  // the line or to its line break.
  std::size_t digits = source + 3;
  std::size_t end = line.find_first_not_of("0123456789", digits);
  return end > digits &&
         (end == std::string::npos || line.compare(end, std::string::npos, "\n") == 0);
}

}  // namespace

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

// At the verbose setting, the server's part of a message reads
// "SEVERITY:  NNNNN: text", and its last line "LOCATION:  function, file.c:123";
// the severity and the label may be translated, the rest never is.
std::string WithoutCodes(const std::string& message) {
  std::string text;
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t end = message.find('\n', start);
    // Each line keeps its own break, so the pieces join up again exactly as they were, even when
    // the last line has none.
    std::string line = message.substr(start, end == std::string::npos ? end : end - start + 1);
    start = end == std::string::npos ? message.size() : end + 1;
    if (IsSourcePlace(line)) continue;
    for (std::size_t at = line.find(":  "); at != std::string::npos;
         at = line.find(":  ", at + 1)) {
      std::size_t code = at + 3;
      // The length test comes first so that compare never starts past the end of the line. For
      // "FATAL:  53300: too many", code is the index of the 5, and the seven characters "53300: "
      // are erased.
      bool is_code = code + 7 <= line.size() && line.compare(code + 5, 2, ": ") == 0;
      for (std::size_t i = code; is_code && i < code + 5; ++i) {
        // The cast matters for translated messages, whose UTF-8 bytes may be negative as plain
        // char, which these functions do not allow.
        is_code = std::isdigit(static_cast<unsigned char>(line[i])) ||
                  std::isupper(static_cast<unsigned char>(line[i]));
      }
      if (is_code) line.erase(code, 7);
    }
    text += line;
  }
  return text;
}

ResultHandle Execute(PGconn* connection, const Deadline& deadline, const std::string& sql,
                     const std::vector<Parameter>& parameters, Format format) {
  ResultHandle result = Run(connection, deadline, sql, parameters, format);
  if (!Succeeded(result.get())) FailWith(result.get(), connection);
  return result;
}

// Never returns. PassingFailure is what the retry loop may try again, so a shutdown, a startup or
// a lost connection gives that type, and other errors give EDBEngineError. Without a result, the
// connection's state alone decides.
void FailWith(const PGresult* result, const PGconn* connection) {
  std::string state = result != nullptr ? SqlState(result) : "";
  std::string message =
      result != nullptr ? ErrorText(result, connection) : ConnectionErrorText(connection);
  if (state == "57P01" || state == "57P02" || state == "57P03" ||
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
