// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_diagnostics.h"

#include <algorithm>
#include <initializer_list>

#include "runtime/code_page.h"

namespace orvantis::odbc {

namespace {

struct Sign {
  const char* state;    // nullptr: any SQLSTATE
  const char* message;  // nullptr: any message; else a part of it
};

bool Shows(const std::vector<Diagnostic>& diagnostics, std::initializer_list<Sign> signs) {
  return std::any_of(diagnostics.begin(), diagnostics.end(), [&](const Diagnostic& diagnostic) {
    return std::any_of(signs.begin(), signs.end(), [&](const Sign& sign) {
      return (sign.state == nullptr || diagnostic.state == sign.state) &&
             (sign.message == nullptr ||
              diagnostic.message.find(sign.message) != std::string::npos);
    });
  });
}

std::string WithoutTrailingLineBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle) {
  std::vector<Diagnostic> diagnostics;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN result =
        SQLGetDiagRec(handle_type, handle, record, state, &native, nullptr, 0, &length);
    if (!SQL_SUCCEEDED(result)) break;
    std::string message(static_cast<std::size_t>(length) + 1, '\0');
    result = SQLGetDiagRec(handle_type, handle, record, state, &native,
                           reinterpret_cast<SQLCHAR*>(message.data()),
                           static_cast<SQLSMALLINT>(message.size()), &length);
    if (!SQL_SUCCEEDED(result)) break;
    message.resize(std::min(message.size() - 1, static_cast<std::size_t>(length)));
    // In the system's code page, as the narrow functions give text.
    diagnostics.push_back({reinterpret_cast<const char*>(state), static_cast<long>(native),
                           TextFromAnsiCodePage(message)});
  }
  return diagnostics;
}

std::string DiagnosticText(const std::vector<Diagnostic>& diagnostics) {
  std::string text;
  for (const Diagnostic& diagnostic : diagnostics) {
    std::string message = WithoutTrailingLineBreaks(diagnostic.message);
    if (message.empty()) continue;
    text += (text.empty() ? "" : "\n") + message;
  }
  return text.empty() ? "The ODBC driver reported a failure without a message" : text;
}

bool IsLoginRefused(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {{"28000", nullptr},
                             {"28P01", nullptr},
                             {"08001", "fe_sendauth: no password supplied"},
                             {"08001", "password authentication failed"}});
}

bool IsWriteConflict(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {{"40001", nullptr},
                             {"40P01", nullptr},
                             {nullptr, "database is locked"},
                             {nullptr, "Lock wait timeout exceeded"}});
}

bool IsReadOnlyRefusal(const std::vector<Diagnostic>& diagnostics) {
  return Shows(diagnostics, {{"42501", nullptr},
                             {"25006", nullptr},
                             {"42000", "INSERT command denied"},
                             {nullptr, "attempt to write a readonly database"}});
}

}  // namespace orvantis::odbc
