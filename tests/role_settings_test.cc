// SPDX-License-Identifier: MIT
// A role's own settings on the PostgreSQL test server, through libpq and
// through psqlODBC: the server's debug messages that a role asks for, and a
// statement time-out too short for any statement.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "odbc_targets.h"
#include "postgresql_server.h"

namespace orvantis::test {
namespace {

const std::regex kFreshGuidLine(
    "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}\n");

// Gives the program's role `setting` in the current database.
std::string RoleSetting(const std::string& setting) {
  return std::string("DO $$BEGIN EXECUTE format('ALTER ROLE ") + kUser + " IN DATABASE %I SET " +
         setting + "', current_database()); END$$";
}

enum class Client { kLibpq, kPsqlodbc };

// An empty table scid that the program's role may read and add to, with the
// role's `setting`, and a sandbox whose data source reaches it by `client`.
class RoleDatabase {
 public:
  RoleDatabase(Client client, const std::string& setting, const std::string& check = "true") {
    const std::string table =
        "CREATE TABLE scid (\"Data\" bytea CHECK (" + check + "));" + RoleSetting(setting);
    if (client == Client::kLibpq) {
      db_.emplace();
      db_->Execute(table);
      db_->Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
      UseServer(sandbox_, db_->TcpConnection(), kUser, kUserPassword, "deadline = 3\n");
    } else {
      odbc_ = OdbcTarget::Make(OdbcDriver::kPostgresql);
      odbc_->Execute(table);
      odbc_->Grant("SELECT, INSERT");
      odbc_->UseDsn("orvantis_test", kOdbcUserPassword, "deadline = 3\n");
    }
  }

  RunResult Print() {
    RunOptions options = odbc_ ? odbc_->GuidRun("") : sandbox_.GuidRun("");
    options.argv.push_back("--print");
    return RunProgram(options);
  }

  void Exec(const std::string& sql) {
    if (odbc_)
      odbc_->Execute(sql);
    else
      db_->Execute(sql);
  }
  std::string Count() {
    const char* count = "SELECT count(*) FROM scid";
    return odbc_ ? odbc_->Query(count) : db_->Query(count);
  }

 private:
  std::optional<TestDatabase> db_;  // libpq's
  Sandbox sandbox_;
  std::unique_ptr<OdbcTarget> odbc_;
};

struct ClientCase {
  const char* name;
  Client client;
  const char* timeout_words;  // in the failure that a statement time-out ended
};

void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.name; }

class RoleSettingsTest : public ::testing::TestWithParam<ClientCase> {};

// A role that asks for every debug message: the first run stores and prints
// its GUID, the second prints it again, and neither writes anything on
// standard error.
TEST_P(RoleSettingsTest, DebugMessagesNeverReachStandardError) {
  RoleDatabase database(GetParam().client, "client_min_messages = debug5");
  RunResult first = database.Print();
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_TRUE(std::regex_match(first.out, kFreshGuidLine)) << first.out;
  EXPECT_EQ(first.err, "");
  RunResult second = database.Print();
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(database.Count(), "1\n");
}

// A statement time-out of the role that the first write cannot meet (its
// check takes 50 ms) is named as such, and nothing is stored. Through
// psqlODBC, the first statement to end is often one of the driver's own
// queries of its catalog, for which it gives no cause.
TEST_P(RoleSettingsTest, TheRolesStatementTimeOutIsNamed) {
  RoleDatabase database(GetParam().client, "statement_timeout = 1",
                        "pg_catalog.pg_sleep(0.05) IS NOT NULL");
  RunResult run = database.Print();
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(GetParam().timeout_words), std::string::npos) << run.err;
  EXPECT_EQ(database.Count(), "0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Clients, RoleSettingsTest,
    ::testing::Values(
        ClientCase{"libpq", Client::kLibpq, "canceling statement due to statement timeout"},
        ClientCase{"psqlODBC", Client::kPsqlodbc, "role's statement time-out (statement_timeout"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvantis::test
