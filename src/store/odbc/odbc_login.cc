// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_login.h"

#include "runtime/code_page.h"

#include "store/odbc/odbc_busy_wait.h"
#include "store/odbc/odbc_connection_string.h"
#include "store/odbc/odbc_data_sources.h"
#include "store/odbc/odbc_driver_timeouts.h"
#include "store/odbc/odbc_time_left.h"
#include "store/retry.h"
#include "store/server/login.h"
#include "store/server/quiet_standard_error.h"

namespace orvantis::odbc {

namespace {

// The connection string with a password in it, wiped when it goes; its
// capacity is set once, so that no copy is left behind by growing.
class SecretText {
 public:
  SecretText(const std::string& connection, const Secret& password) {
    text_.reserve(connection.size() + 2 * password.size() + 16);
    text_ = connection;
    if (!text_.empty() && text_.back() != ';') text_ += ';';
    text_ += "PWD={";
    for (const char* c = password.c_str(); *c != '\0'; ++c) {
      text_ += *c;
      if (*c == '}') text_ += '}';
    }
    text_ += '}';
  }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() {
    volatile char* bytes = text_.data();
    for (std::size_t i = 0; i < text_.capacity(); ++i) bytes[i] = 0;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The driver's own bounds of the login and of every request after it, from
// what the deadline leaves. A driver that has neither says so, and is left to
// its own.
void LimitWaits(Link& link, const Deadline& deadline) {
  auto seconds = reinterpret_cast<SQLPOINTER>(TimeoutSeconds(deadline.Left()));
  SQLSetConnectAttr(link.get(), SQL_ATTR_LOGIN_TIMEOUT, seconds, 0);
  SQLSetConnectAttr(link.get(), SQL_ATTR_CONNECTION_TIMEOUT, seconds, 0);
}

// Connects `link`; the driver's diagnostics when it refuses.
std::optional<std::vector<Diagnostic>> TryConnect(Link& link, const std::string& connection,
                                                  const Deadline& deadline) {
  LimitWaits(link, deadline);
  // psqlODBC's libpq writes the notices of the login there.
  QuietStandardError quiet;
  SQLRETURN result = link.Call(
      [handle = link.get(), connection] {
        // Written by the driver on the call's thread: its own, so that a call
        // left at the deadline writes nothing of the caller's.
        SQLSMALLINT length = 0;
        return SQLDriverConnect(handle, nullptr,
                                reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection.c_str())),
                                SQL_NTS, nullptr, 0, &length, SQL_DRIVER_NOPROMPT);
      },
      "the connection");
  if (SQL_SUCCEEDED(result)) {
    link.MarkConnected();
    deadline.Trace([] { return "the driver connected"; });
    return std::nullopt;
  }
  std::vector<Diagnostic> refused = ReadDiagnostics(SQL_HANDLE_DBC, link.get());
  // The driver's own words: they name the user and the server, never the
  // password, which the connection string alone holds.
  deadline.Trace([&] { return "the driver refused: " + DiagnosticText(refused); });
  return refused;
}

// Connects `link`, again after a pause while a server that answered refuses
// for now (full, or changing hands), within the deadline.
std::optional<std::vector<Diagnostic>> TryConnectPatiently(Link& link,
                                                           const std::string& connection,
                                                           const Deadline& deadline) {
  return TryUntilDeadline(
      deadline,
      [&] {
        std::optional<std::vector<Diagnostic>> refused = TryConnect(link, connection, deadline);
        if (refused && IsLoginRefusedForNow(*refused))
          throw PassingFailure(DiagnosticText(*refused));
        return refused;
      },
      [] {}, kConnectionTaken);
}

// The user that the login is for: the data source's, else what the
// connection string or the DSN names.
std::string PromptUser(const DataSource& source) {
  if (!source.Setting("user").empty()) return source.Setting("user");
  return source.Setting("dsn").empty() ? UserIn(source.Setting("connection"))
                                       : DataSourceUser(source.Setting("dsn"));
}

}  // namespace

Link Connect(const Environment& environment, const DataSource& source,
             const EngineServices& services, Deadline& deadline) {
  RefusePasswordIn(source.name, source.Setting("connection"));
  // The driver manager's narrow functions take the system's code page, as the
  // password typed on the console comes.
  const std::string connection = AnsiCodePageText(WithDriverTimeouts(
      source, WithBusyTimeout(source, ConnectionStringOf(source), deadline.Left()), deadline.Left(),
      deadline.limit()));
  Link link(environment);
  link.BoundCallsBy(deadline);
  std::optional<std::vector<Diagnostic>> refused = TryConnectPatiently(link, connection, deadline);
  if (!refused) return link;
  if (!IsLoginRefused(*refused)) throw Failure(*refused);
  // The driver wants a password that nothing supplied: the login prompt, once.
  Secret password;
  AskLoginOnce(source, services, PromptUser(source), deadline, &password);
  Link second(environment);
  second.BoundCallsBy(deadline);
  SecretText with_password(connection, password);
  password.Wipe();
  refused = TryConnectPatiently(second, with_password.text(), deadline);
  if (refused) throw Failure(*refused);
  return second;
}

}  // namespace orvantis::odbc
