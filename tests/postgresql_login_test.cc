// SPDX-License-Identifier: MIT
// The login prompt of a server data source, at the engine: when it is shown,
// with what, how often, and what each answer leads to. The program's own
// prompt on a terminal is exercised end to end elsewhere; here the answers come
// from a prompt that the test controls, against the real server.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "postgresql_server.h"
#include "runtime/exception.h"
#include "store/postgresql/postgresql_login.h"

namespace orvantis::test {
namespace {

class ScriptedPrompts : public TerminalPrompts {
 public:
  explicit ScriptedPrompts(std::optional<std::string> answer) : answer_(std::move(answer)) {}

  bool AskLoginPassword(std::string_view data_source, std::string_view user,
                        Secret* password) override {
    ++asked;
    asked_with = std::string(data_source) + "/" + std::string(user);
    if (!answer_) return false;
    for (char c : *answer_) password->Append(c);
    return !answer_->empty();
  }
  bool AskTablePassword(std::string_view, bool, Secret*) override { return false; }

  int asked = 0;
  std::string asked_with;

 private:
  std::optional<std::string> answer_;
};

// libpq reads its settings from the environment and the home directory: the
// test's own, with nothing of the developer's.
void UseHome(const TempDir& home, const std::string& pgpass) {
  for (const char* name : {"PGPASSWORD", "PGPASSFILE", "PGSERVICE", "PGSERVICEFILE", "PGUSER",
                           "PGHOST", "PGPORT", "PGDATABASE", "PGSYSCONFDIR"}) {
    unsetenv(name);
  }
  setenv("HOME", home.path().c_str(), 1);
  if (pgpass.empty()) return;
  WriteFile(home / ".pgpass", pgpass);
  chmod((home / ".pgpass").c_str(), 0600);
}

TEST(PostgresqlLoginTest, ThePromptIsShownOnceAndOnlyWhenNothingElseGivesThePassword) {
  TestDatabase db;
  DataSource source;
  source.name = "Orvantis";
  source.type = "POSTGRESQL";
  source.Set("connection", db.TcpConnection());
  source.Set("user", kUser);
  const std::string port = Server().port;
  struct Case {
    const char* name;
    std::string pgpass;
    std::optional<std::string> answer;
    int asked;
    std::string failure;  // empty: connected
  };
  const Case cases[] = {
      {"password file", std::string("*:*:*:*:") + kUserPassword + "\n", "unused", 0, ""},
      {"answered", "", kUserPassword, 1, ""},
      {"answered wrongly", "", "not-the-password", 1,
       "connection to server at \"127.0.0.1\", port " + port +
           " failed: FATAL:  password authentication failed for user \"orvantis\""},
      {"cancelled", "", std::nullopt, 1, "Cannot connect to database 'Orvantis'"},
      {"empty answer", "", "", 1, "Cannot connect to database 'Orvantis'"},
  };
  for (const Case& c : cases) {
    TempDir home;
    UseHome(home, c.pgpass);
    ScriptedPrompts prompts(c.answer);
    EngineServices services;
    services.prompts = &prompts;
    std::string failure;
    try {
      Deadline deadline;
      postgresql::ConnectionHandle connection = postgresql::Connect(source, services, deadline);
      EXPECT_EQ(PQstatus(connection.get()), CONNECTION_OK) << c.name;
    } catch (const Exception& error) {
      failure = error.Message();
    }
    EXPECT_EQ(failure, c.failure) << c.name;
    EXPECT_EQ(prompts.asked, c.asked) << c.name;
    EXPECT_EQ(prompts.asked_with, c.asked > 0 ? "Orvantis/orvantis" : "") << c.name;
  }
}

// Without a user in the data source, the prompt names the one that libpq
// will log in as.
TEST(PostgresqlLoginTest, ThePromptNamesTheUserOfTheConnection) {
  TestDatabase db;
  TempDir home;
  UseHome(home, "");
  DataSource source;
  source.name = "Central";
  source.Set("connection", db.TcpConnection() + " user=" + kReadOnlyUser);
  ScriptedPrompts prompts(std::nullopt);
  EngineServices services;
  services.prompts = &prompts;
  Deadline deadline;
  EXPECT_THROW(postgresql::Connect(source, services, deadline), EDatabaseError);
  EXPECT_EQ(prompts.asked_with, "Central/orvantis_ro");
}

}  // namespace
}  // namespace orvantis::test
