// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_statement_timeout.h"

#include <optional>
#include <string>

#include "store/server/server_text.h"

namespace orvantis::odbc {

namespace {

constexpr const char* kQueryCancelled = "57014";

bool SaysTimeOut(const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.state == kQueryCancelled ||
        diagnostic.message.find("statement timeout") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Whether one of the driver's messages passes on the server's ("ERROR: ...").
bool HasServerText(const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.message.find("ERROR:") != std::string::npos) return true;
  }
  return false;
}

// The session's statement_timeout, "0" where none bounds statements; nullopt
// where the server does not say.
std::optional<std::string> StatementTimeout(Link& link) {
  try {
    Statement statement(link);
    statement.Execute("SHOW statement_timeout");
    if (!statement.Fetch()) return std::nullopt;
    return statement.Text(1);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace

void FailNamingTimeOut(Link& link, const Dialect& dialect, const Failure& failure) {
  if (dialect.dbms != "PostgreSQL") throw failure;
  if (SaysTimeOut(failure.Diagnostics())) {
    throw EDBEngineError("The role's statement time-out (statement_timeout) ended a statement: " +
                         failure.Message());
  }
  if (HasServerText(failure.Diagnostics())) throw failure;
  std::optional<std::string> timeout = StatementTimeout(link);
  if (!timeout || *timeout == "0") throw failure;
  throw EDBEngineError(WithoutFullStops(failure.Message()) +
                       ": the role's statement time-out (statement_timeout = " + *timeout +
                       ") may have ended it");
}

}  // namespace orvantis::odbc
