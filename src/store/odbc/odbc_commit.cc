// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_commit.h"

#include <cctype>
#include <string>

#include "store/odbc/odbc_cancel.h"
#include "store/server/run_deadline.h"
#include "store/server/server_text.h"

namespace orvantis::odbc {

namespace {

// One line of psqlODBC's message without its label ("WARNING: ", "DETAIL: ",
// or the label in the server's language): a word in capitals before ": ".
std::string WithoutLabel(const std::string& line) {
  std::string::size_type colon = line.find(": ");
  if (colon == std::string::npos || colon == 0) return line;
  for (std::string::size_type i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (std::isspace(c) || std::islower(c)) return line;
  }
  return line.substr(colon + 2);
}

// The server's warnings among the diagnostics of a commit that succeeded with
// information: any but a notice (SQLSTATE class 00), whatever its language,
// as one text: "message. detail".
std::string ServerWarnings(const std::vector<Diagnostic>& diagnostics) {
  std::string text;
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.state.rfind("00", 0) == 0) continue;
    std::string::size_type start = 0;
    while (start <= diagnostic.message.size()) {
      std::string::size_type end = diagnostic.message.find('\n', start);
      if (end == std::string::npos) end = diagnostic.message.size();
      std::string line = WithoutLabel(diagnostic.message.substr(start, end - start));
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      line = WithoutFullStops(std::move(line));
      if (!line.empty()) text += (text.empty() ? "" : ". ") + line;
      start = end + 1;
    }
  }
  return text;
}

}  // namespace

void CommitConfirmed(Link& link, const Dialect& dialect, const Deadline& deadline,
                     std::string_view record) {
  if (!dialect.cancellable_commit) {
    return link.EndTransaction(SQL_COMMIT, "the commit of " + std::string(record));
  }
  Statement statement(link);
  SQLRETURN result;
  bool cancelled;
  {
    CancelAt cancel(statement, deadline.Before(CancelReserve(deadline)));
    result = statement.Call(
        [handle = statement.get()] {
          return SQLExecDirect(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>("COMMIT")),
                               SQL_NTS);
        },
        "the commit of " + std::string(record));
    cancelled = cancel.Finish();
  }
  if (cancelled && !SQL_SUCCEEDED(result)) {
    throw EWaitEnded(CommitNotAnswered(record, deadline));
  }
  statement.Check(result);
  auto confirmed = [&] {
    deadline.Trace([&] {
      return "commit of " + std::string(record) + " answered (" + deadline.LeftText() + ")";
    });
  };
  if (result != SQL_SUCCESS_WITH_INFO) return confirmed();
  std::string why = ServerWarnings(ReadDiagnostics(SQL_HANDLE_STMT, statement.get()));
  if (why.empty()) return confirmed();  // a notice only: a cancel came too late to matter
  if (cancelled) throw EWaitEnded(NotConfirmed(record, deadline, why));
  throw EDBEngineError(why);
}

}  // namespace orvantis::odbc
