// SPDX-License-Identifier: MIT
#include "store/postgresql/postgresql_login.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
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

ConnectionHandle ConnectWith(const DataSource& source, const Secret* password) {
  // Later keywords win over what the connection string sets: the data source's
  // user, then the password that the user typed.
  std::vector<const char*> keywords = {"fallback_application_name", "dbname"};
  std::vector<const char*> values = {"orvantis-guid", source.connection.c_str()};
  if (!source.user.empty()) {
    keywords.push_back("user");
    values.push_back(source.user.c_str());
  }
  if (password != nullptr) {
    keywords.push_back("password");
    values.push_back(password->c_str());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  QuietStandardError quiet;
  ConnectionHandle connection(PQconnectdbParams(keywords.data(), values.data(), 1));
  if (!connection) throw EDBEngineError("Cannot connect to the database server: out of memory");
  PQsetNoticeProcessor(connection.get(), IgnoreNotice, nullptr);
  return connection;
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

ConnectionHandle Connect(const DataSource& source, const EngineServices& services) {
  RefusePasswordIn(source.name, source.connection);
  ConnectionHandle connection = ConnectWith(source, nullptr);
  if (PQstatus(connection.get()) == CONNECTION_OK) return connection;
  if (!PQconnectionNeedsPassword(connection.get())) {
    throw EDBEngineError(ConnectionErrorText(connection.get()));
  }
  // The server wants a password that nothing supplied: the login prompt, once.
  Secret password;
  std::string user = PromptUser(source, connection.get());
  connection.reset();
  if (services.prompts == nullptr ||
      !services.prompts->AskLoginPassword(source.name, user, &password) || password.empty()) {
    throw EDatabaseError("Cannot connect to database '" + source.name + "'");
  }
  connection = ConnectWith(source, &password);
  password.Wipe();
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    throw EDBEngineError(ConnectionErrorText(connection.get()));
  }
  return connection;
}

}  // namespace orvantis::postgresql
