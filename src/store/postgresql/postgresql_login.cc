// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_login.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "runtime/exception.h"
#include "runtime/secret.h"

namespace orvantis::postgresql {

namespace {

// libpq writes a few warnings (a ~/.pgpass readable by others) and the notices
// that arrive while it connects straight to standard error, which this program
// never writes to. While it connects, standard error points at /dev/null.
class QuietStandardError {
 public:
  QuietStandardError() {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0 && dup2(null, STDERR_FILENO) < 0) {
      close(saved_);
      saved_ = -1;
    }
    close(null);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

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

// How long a fleet that starts together keeps trying a server that is full or
// not ready yet.
constexpr auto kRefusalPatience = std::chrono::seconds(30);

ConnectionHandle ConnectWith(const DataSource& source, const Secret* password, Session session) {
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
  values.push_back(source.connection.c_str());
  if (!source.user.empty()) {
    keywords.push_back("user");
    values.push_back(source.user.c_str());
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
  ConnectionHandle connection(PQconnectdbParams(keywords.data(), values.data(), 1));
  if (!connection) throw EDBEngineError("Cannot connect to the database server: out of memory");
  PQsetNoticeProcessor(connection.get(), IgnoreNotice, nullptr);
  return connection;
}

// A refusal that passes: every connection slot is taken (SQLSTATE 53300, "too
// many clients already", or the slots left are reserved for other roles), or
// the server is starting, recovering or shutting down (57P03). libpq keeps the
// SQLSTATE of a refused connection to itself, so the match is on the server's
// words. The server writes them in its own lc_messages before it has read any
// of the client's settings, and a client may not change that setting; the
// words matched are PostgreSQL's own (untranslated) ones, so a server set to
// another language has its refusals reported at once, as any other failure.
bool RefusedForNow(const PGconn* connection) {
  static constexpr const char* kPassingRefusals[] = {
      "sorry, too many clients already",
      "remaining connection slots are reserved",
      "the database system is starting up",
      "the database system is not yet accepting connections",
      "the database system is not accepting connections",
      "the database system is in recovery mode",
      "the database system is shutting down",
  };
  const char* message = PQerrorMessage(connection);
  for (const char* refusal : kPassingRefusals) {
    if (std::strstr(message, refusal) != nullptr) return true;
  }
  return false;
}

// Connects, and tries again after a random pause while the server refuses for
// now, up to kRefusalPatience in all; the pauses grow so that a fleet spreads
// out.
ConnectionHandle ConnectPatiently(const DataSource& source, const Secret* password,
                                  Session session) {
  const auto give_up = std::chrono::steady_clock::now() + kRefusalPatience;
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    ConnectionHandle connection = ConnectWith(source, password, session);
    if (PQstatus(connection.get()) == CONNECTION_OK || !RefusedForNow(connection.get())) {
      return connection;
    }
    long cap = std::min(1000L, 50L << std::min(attempt, 5));
    auto pause = std::chrono::milliseconds(10 + static_cast<long>(random() % cap));
    if (std::chrono::steady_clock::now() + pause >= give_up) return connection;
    std::this_thread::sleep_for(pause);
  }
}

std::string PromptUser(const DataSource& source, PGconn* failed) {
  if (!source.user.empty()) return source.user;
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

ConnectionHandle Connect(const DataSource& source, const EngineServices& services, Session session,
                         Secret* typed_password) {
  RefusePasswordIn(source.name, source.connection);
  ConnectionHandle connection = ConnectPatiently(source, nullptr, session);
  if (PQstatus(connection.get()) == CONNECTION_OK) return connection;
  if (!PQconnectionNeedsPassword(connection.get())) {
    throw EDBEngineError(ConnectionErrorText(connection.get()));
  }
  // The server wants a password that nothing supplied: the one typed for an
  // earlier session of the run, or the login prompt, once.
  Secret prompted;
  Secret& password = typed_password != nullptr ? *typed_password : prompted;
  if (password.empty()) {
    std::string user = PromptUser(source, connection.get());
    connection.reset();
    if (services.prompts == nullptr ||
        !services.prompts->AskLoginPassword(source.name, user, &password) || password.empty()) {
      password.Wipe();
      throw EDatabaseError("Cannot connect to database '" + source.name + "'");
    }
  }
  connection = ConnectPatiently(source, &password, session);
  prompted.Wipe();
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    throw EDBEngineError(ConnectionErrorText(connection.get()));
  }
  return connection;
}

}  // namespace orvantis::postgresql
