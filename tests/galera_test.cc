// SPDX-License-Identifier: MIT
// A MariaDB Galera cluster of three nodes, each of which takes writes, through
// MariaDB Connector/ODBC: only a key that admits one record guards the first
// write there.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "galera_cluster.h"

namespace orvantis::test {
namespace {

const std::string kCountRecords = "SELECT COUNT(*) FROM scid";

// The table that the tool makes, by the program's user, on node 1.
void CreateTable(GaleraDatabase& db) {
  db.Execute("GRANT CREATE ON * TO orvantis@'%'");
  RunResult create = db.RunDataSourceTool({"create-table", "Orvantis"}, 1);
  ASSERT_EQ(create.exit_code, 0) << create.err;
  db.Execute("REVOKE CREATE ON * FROM orvantis@'%'");
}

void Grant(GaleraDatabase& db) { db.Execute("GRANT SELECT, INSERT ON scid TO orvantis@'%'"); }

TEST(GaleraTest, TwentyFirstRunsSpreadOverTheNodesStoreOneRecordAndAllShowIt) {
  GaleraDatabase db;
  CreateTable(db);
  Grant(db);
  std::vector<Child> children;
  for (int i = 0; i < 20; ++i) children.emplace_back(db.GuidRun(1 + i % kGaleraNodes));
  std::set<std::string> shown;
  for (Child& child : children) {
    RunResult run = child.Wait();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    shown.insert(ShownGuid(run));
    EXPECT_EQ(run.out, NoNoDialogue(ShownGuid(run)));
  }
  ASSERT_EQ(shown.size(), 1u) << *shown.begin() << "\n" << *shown.rbegin();
  EXPECT_NE(*shown.begin(), kNullText);
  for (int node = 1; node <= kGaleraNodes; ++node) {
    EXPECT_EQ(db.Query(kCountRecords, node), "1\n") << "node " << node;
  }
}

// A table without a key that admits one record only is refused for the first
// write, with the statement that adds such a key; that statement makes it
// work. A keyless table that holds its record already is read as ever.
TEST(GaleraTest, ATableWithoutAOneRecordKeyIsRefusedForTheFirstWrite) {
  const struct {
    const char* table;
    const char* key;  // how the statement in the message adds the key
  } cases[] = {
      {"CREATE TABLE scid (Data BINARY(16))", "PRIMARY KEY"},
      {"CREATE TABLE scid (Data BINARY(16) NOT NULL PRIMARY KEY)", "UNIQUE"},
      {"CREATE TABLE scid (Data VARBINARY(64), Id INT AUTO_INCREMENT PRIMARY KEY)", "UNIQUE"},
  };
  for (const auto& c : cases) {
    GaleraDatabase db;
    db.Execute(c.table);
    Grant(db);
    RunResult refused = db.RunGuid(2);
    std::string alter = "ALTER TABLE `scid` ADD `Slot` INT NOT NULL DEFAULT 1 " +
                        std::string(c.key) + " CHECK (`Slot` = 1)";
    EXPECT_EQ(refused.out,
              FailureDialogue("Table `scid` has no key that admits one record only, so its first "
                              "record cannot be stored safely on a node of a Galera cluster: "
                              "every node takes writes, and only such a key refuses the record "
                              "that another node stores at the same moment. Drop the empty table "
                              "and make it anew with 'orvantis-datasource create-table', or add "
                              "the key with: " +
                              alter))
        << c.table;
    for (int node = 1; node <= kGaleraNodes; ++node) {
      EXPECT_EQ(db.Query(kCountRecords, node), "0\n") << c.table << " on node " << node;
    }
    db.Execute(alter);
    std::string guid = ShownGuid(db.RunGuid(3));
    EXPECT_NE(guid, "") << c.table;
    EXPECT_EQ(ShownGuid(db.RunGuid(1)), guid) << c.table;
  }

  GaleraDatabase stored;
  stored.Execute("CREATE TABLE scid (Data BINARY(16));\nINSERT INTO scid VALUES (X'" +
                 std::string(kCountingHex) + "')");
  Grant(stored);
  EXPECT_EQ(stored.RunGuid(2).out, NoNoDialogue(kCountingText));
}

// A node that was down while the GUID was stored catches up when it joins
// again, and a node restarted keeps it.
TEST(GaleraTest, ANodeStoppedAndStartedAgainShowsTheStoredGuid) {
  GaleraDatabase db;
  CreateTable(db);
  Grant(db);
  StopGaleraNode(3);
  std::string guid = ShownGuid(db.RunGuid(1));
  ASSERT_NE(guid, "");
  EXPECT_EQ(ShownGuid(db.RunGuid(2)), guid);
  StartGaleraNode(3);
  EXPECT_EQ(db.RunGuid(3).out, NoNoDialogue(guid));
  StopGaleraNode(1);
  StartGaleraNode(1);
  for (int node = 1; node <= kGaleraNodes; ++node) {
    EXPECT_EQ(db.RunGuid(node).out, NoNoDialogue(guid)) << "node " << node;
    EXPECT_EQ(db.Query(kCountRecords, node), "1\n") << "node " << node;
  }
}

}  // namespace
}  // namespace orvantis::test
