// SPDX-License-Identifier: MIT
// A fleet that starts at once against a server with few connection slots.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "postgresql_server.h"
#include "sandbox.h"

namespace orvantis::test {
namespace {

// 100 runs against max_connections = 10 (7 slots for roles that are not
// superusers), which other sessions hold while the runs start: runs refused
// for a full server try again, and all show the one GUID.
TEST(PostgresqlStormTest, HundredRunsAgainstTenConnectionsAllShowTheOneGuid) {
  static const PostgresqlServer server = ReadServer(ORVANTIS_PG_SMALL_STATE);
  TestDatabase db(server);
  db.Execute("CREATE TABLE scid (Data bytea)");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);
  std::vector<std::unique_ptr<Session>> others;
  for (int i = 0; i < 7; ++i) {
    others.push_back(std::make_unique<Session>(server, server.port, db.name()));
  }
  std::thread leave([&others] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    others.clear();
  });
  std::vector<std::string> lines = sandbox.RunGuidsAtOnce(100);
  leave.join();
  std::set<std::string> shown(lines.begin(), lines.end());
  ASSERT_EQ(shown.size(), 1u) << *shown.begin() << "\n" << *shown.rbegin();
  EXPECT_EQ(shown.begin()->rfind("Orvantis GUID is {", 0), 0u) << *shown.begin();
  EXPECT_EQ(db.Query("SELECT count(*) FROM scid"), "1\n");
}

}  // namespace
}  // namespace orvantis::test
