// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_login.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/exception.h"
#include "runtime/secret.h"
#include "store/postgresql/postgresql_dial.h"
#include "store/retry.h"
#include "store/server/login.h"
#include "store/server/quiet_standard_error.h"
#include "store/server/server_text.h"
#include "store/server/verbose_message.h"

namespace orvantis::postgresql {

namespace {

// Notices (a server's warnings, "there is no transaction in progress") are
// dropped: the program's console shows the dialogue and nothing else.
void IgnoreNotice(void*, const char*) {}

// libpq takes the first dbname that holds '=' or starts like a URI as a whole
// connection string; anything else is a bare database name.
bool IsConnectionString(const std::string& text) {
  return text.find('=') != std::string::npos || text.rfind("postgresql://", 0) == 0 ||
         text.rfind("postgres://", 0) == 0;
}

// Without a connect_timeout of its own, a host that does not answer would hold
// the run for the system's TCP time-out before libpq tries the next host.
constexpr const char* kDefaultConnectTimeout = "10";

Dialled ConnectWith(const DataSource& source, const Secret* password, Session session,
                    const Deadline& deadline) {
  // Keywords before dbname give way to what the connection string sets; later
  // keywords win over it: the data source's user, then the password that the
  // user typed, then the kind of server that the session needs.
  std::vector<const char*> keywords = {"fallback_application_name"};
  std::vector<const char*> values = {"orvantis-guid"};
  const char* timeout = std::getenv("PGCONNECT_TIMEOUT");
  if (timeout == nullptr || *timeout == '\0') {
    keywords.push_back("connect_timeout");
    values.push_back(kDefaultConnectTimeout);
  }
  keywords.push_back("dbname");
  values.push_back(source.Setting("connection").c_str());
  if (!source.Setting("user").empty()) {
    keywords.push_back("user");
    values.push_back(source.Setting("user").c_str());
  }
  if (password != nullptr) {
    keywords.push_back("password");
    values.push_back(password->c_str());
  }
  if (session == Session::kReadWrite) {
    keywords.push_back("target_session_attrs");
    values.push_back("read-write");
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  QuietStandardError quiet;
  Dialled dialled = Dial(keywords.data(), values.data(), deadline);
  PQsetNoticeProcessor(dialled.connection.get(), IgnoreNotice, nullptr);
  return dialled;
}

// Why a connection failed, as a person reads it.
std::string Why(const Dialled& dialled) {
  std::string text = WithoutTrailingLineBreaks(WithoutCodes(dialled.message));
  return text.empty() ? "The database server did not answer" : text;
}

// One attempt: an open connection, or one that failed for good (a wrong
// password, a database that is not there, no host that answers). A refusal
// for now is a PassingFailure, tried again within the deadline; a server that
// wants a password is left to the login prompt.
Dialled Attempt(const DataSource& source, const Secret* password, Session session,
                const Deadline& deadline) {
  Dialled dialled = ConnectWith(source, password, session, deadline);
  PGconn* connection = dialled.connection.get();
  if (PQstatus(connection) != CONNECTION_OK && !PQconnectionNeedsPassword(connection) &&
      RefusedForNow(dialled.message, dialled.answered)) {
    throw PassingFailure(Why(dialled));
  }
  return dialled;
}

// Connects, and tries again while the servers refuse for now, within the
// deadline; the pauses grow so that a fleet spreads out.
Dialled ConnectPatiently(const DataSource& source, const Secret* password, Session session,
                         const Deadline& deadline) {
  return TryUntilDeadline(
      deadline, [&] { return Attempt(source, password, session, deadline); }, [] {},
      kConnectionTaken);
}

std::string PromptUser(const DataSource& source, PGconn* failed) {
  if (!source.Setting("user").empty()) return source.Setting("user");
  const char* user = PQuser(failed);
  return user != nullptr ? user : "";
}

}  // namespace

void RefusePasswordIn(const std::string& data_source, const std::string& connection) {
  if (!IsConnectionString(connection)) return;
  const std::string refusal = "The connection of data source '" + data_source +
                              "' holds a password; passwords are never kept with a data source";
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
  if (options == nullptr) {
    std::string why = error != nullptr ? error : "out of memory";
    PQfreemem(error);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    // libpq's message may quote a piece of the text; where a password may
    // stand, none of it is shown.
    bool may_hold_password = strcasestr(connection.c_str(), "password") != nullptr ||
                             connection.find('@') != std::string::npos;
    throw EDBEngineError("The connection of data source '" + data_source + "' cannot be read" +
                         (may_hold_password ? "" : ": " + why));
  }
  bool has_password = false;
  for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (std::strcmp(option->keyword, "password") == 0 && option->val != nullptr &&
        *option->val != '\0') {
      has_password = true;
      // The parsed copy is wiped before libpq frees it.
      explicit_bzero(option->val, std::strlen(option->val));
    }
  }
  PQconninfoFree(options);
  if (has_password) throw EDBEngineError(refusal);
}

ConnectionHandle Connect(const DataSource& source, const EngineServices& services,
                         Deadline& deadline, Session session, Secret* typed_password) {
  RefusePasswordIn(source.name, source.Setting("connection"));
  Dialled dialled = ConnectPatiently(source, nullptr, session, deadline);
  ConnectionHandle& connection = dialled.connection;
  if (PQstatus(connection.get()) == CONNECTION_OK) return std::move(connection);
  if (!PQconnectionNeedsPassword(connection.get())) throw EDBEngineError(Why(dialled));
  // The server wants a password that nothing supplied: the one typed for an
  // earlier session of the run, or the login prompt, once.
  Secret prompted;
  Secret& password = typed_password != nullptr ? *typed_password : prompted;
  if (password.empty()) {
    std::string user = PromptUser(source, connection.get());
    connection.reset();
    AskLoginOnce(source, services, user, deadline, &password);
  }
  dialled = ConnectPatiently(source, &password, session, deadline);
  prompted.Wipe();
  if (PQstatus(connection.get()) != CONNECTION_OK) throw EDBEngineError(Why(dialled));
  return std::move(connection);
}

}  // namespace orvantis::postgresql
