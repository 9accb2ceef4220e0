// SPDX-License-Identifier: MIT
// Writes the seed corpus of each fuzz target into the folder given as the only
// argument: answer streams and data-source files written here, tables made
// with SQLite and pxlib, and the real Paradox files of other software where
// the shared fixtures are at hand (they are read there, never kept here).
#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "paradox_tables.h"

namespace orvantis::test {
namespace {

// Makes only the last level of `dir`, so the folder above it must exist already. The result of
// mkdir is ignored because each seed calls this again for the same folder, which then exists.
void Put(const std::string& dir, const std::string& name, const std::string& content) {
  mkdir(dir.c_str(), 0755);
  WriteFile(dir + "/" + name, content);
}

void AnswerSeeds(const std::string& dir) {
  // The long entry is 16383 letters plus a CR, 16384 bytes, so its LF comes as the first byte
  // after them. Entries are numbered by position: one inserted in the middle renames every seed
  // after it.
  const std::vector<std::string> seeds = {
      "",
      "y\n",
      "Y\r\n",
      "n\nn\n\n",
      "yes\n",
      "y\r",
      "a\r\rb",
      "\x1aY\n",
      " Y\n",
      "y\r\n\ny\n",
      std::string(16383, 'Y') + "\r\ny",  // a CR at the end of the reader's block
  };
  for (std::size_t i = 0; i < seeds.size(); ++i) Put(dir, "answers-" + std::to_string(i), seeds[i]);
}

void DataSourceSeeds(const std::string& dir) {
  // These become std::string from plain literals, so a zero byte inside one would cut it short.
  // The third starts with the UTF-8 byte order mark, whose last escape ends at the ';' since that
  // is no hex digit.
  const std::vector<std::string> seeds = {
      "[Orvantis]\ntype = STANDARD\npath = /var/lib/orvantis\n",
      "[Central]\ntype = POSTGRESQL\nconnection = host=db.example.org dbname=orvantis ; a server\n"
      "user = alice\n",
      "\xEF\xBB\xBF; comment\n# another\n[ORVANTIS]\nTYPE = standard\nPath = data\n\n[Other]\n"
      "type = STANDARD\npath =\n",
      "[A]\ntype = STANDARD\npath = /tmp\n  [B]\n  type = STANDARD\n",
      "[A]\ntype = STANDARD\npath = x\n[a]\npath = y\n",
      "[A]\r\ntype: STANDARD\r\npath: x\r\n",
      "path = outside\n[A]\npassword = x\n",
  };
  for (std::size_t i = 0; i < seeds.size(); ++i) Put(dir, "ini-" + std::to_string(i), seeds[i]);
}

// Tables made here, into `dir` and, for the kind detection, `kinds`.
void MadeTableSeeds(const std::string& scratch, const std::string& dir, const std::string& kinds) {
  // Sixteen bytes, the size of the Data field in the specs below. A record is its fields' bytes
  // joined in order: 4 + 16 = 20 with the Id, 10 + 16 = 26 with the Name.
  std::string guid(16, '\x5a');
  const std::vector<ParadoxTableSpec> paradox = {
      Table(kDataOnly),
      Table(kDataOnly, {guid}),
      Table(kDataOnly, std::vector<std::string>(70, guid)),  // several blocks
      Table({{"Id", kAutoInc, 4}, {"Data", kBytes, 16}}, {std::string(4, '\1') + guid}),
      Table({{"Name", kAlpha, 10}, {"Data", kBytes, 16}}, {"0123456789" + guid}),
      Table(kDataOnly, {guid}, "secret"),
  };
  // One scratch path serves every round, so each table must be read back before the next one is
  // made.
  for (std::size_t i = 0; i < paradox.size(); ++i) {
    std::string path = scratch + "/made.db";
    MakeParadoxTable(path, paradox[i]);
    Put(dir, "made-" + std::to_string(i) + ".db", ReadFile(path));
    Put(kinds, "paradox-" + std::to_string(i) + ".db", ReadFile(path));
  }
  const std::vector<std::string> sqlite = {
      "CREATE TABLE scid (Data BLOB)",
      "CREATE TABLE scid (Data BLOB); INSERT INTO scid VALUES (randomblob(16))",
  };
  // Each database has a path of its own, since CREATE TABLE scid would fail in a file that already
  // holds that table. The bytes go to `kinds` alone. The second seed differs from run to run
  // because of randomblob.
  for (std::size_t i = 0; i < sqlite.size(); ++i) {
    std::string path = scratch + "/made-" + std::to_string(i) + ".sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sqlite[i].c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Put(kinds, "sqlite-" + std::to_string(i) + ".db", ReadFile(path));
  }
  // Two inputs that are neither a Paradox nor an SQLite table.
  Put(kinds, "empty", "");
  Put(kinds, "text", "not a table\n");
}

// A folder that cannot be opened is reported but is no failure: the seeds made earlier stay usable
// without it.
void FixtureSeeds(const std::string& fixtures, const std::string& dir, const std::string& kinds) {
  DIR* listing = opendir(fixtures.c_str());
  if (listing == nullptr) {
    std::printf("no fixtures in %s: only made tables are seeds\n", fixtures.c_str());
    return;
  }
  while (dirent* entry = readdir(listing)) {
    // Copied, because the entry may be overwritten by the next readdir.
    std::string name = entry->d_name;
    std::string::size_type dot = name.find_last_of('.');
    if (dot == std::string::npos) continue;
    // The text after the last dot: "a.b.DB" gives "DB". The entries "." and ".." give an empty
    // extension and are dropped by the next test, as is a mixed-case "Db".
    std::string ext = name.substr(dot + 1);
    if (ext != "DB" && ext != "db") continue;
    std::string content = ReadFile(fixtures + "/" + name);
    // The prefix keeps a fixture from replacing a made table of the same name in the shared
    // folders.
    Put(dir, "fixture-" + name, content);
    Put(kinds, "fixture-" + name, content);
  }
  closedir(listing);
}

}  // namespace
}  // namespace orvantis::test

int main(int argc, char** argv) {
  using namespace orvantis::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED_FOLDER\n", argv[0]);
    return 2;
  }
  std::string root = argv[1];
  // Must come before the seed functions, which create just their own subfolder below it.
  mkdir(root.c_str(), 0755);
  TempDir scratch;
  AnswerSeeds(root + "/answers");
  DataSourceSeeds(root + "/datasources");
  MadeTableSeeds(scratch.path(), root + "/paradox", root + "/table-kind");
  // An empty setting skips the fixtures, and the run still succeeds with the made seeds.
  if (std::string fixtures = ORVANTIS_FIXTURES_DIR; !fixtures.empty()) {
    FixtureSeeds(fixtures + "/paradox", root + "/paradox", root + "/table-kind");
  } else {
    std::printf("no fixtures folder given: only made tables are seeds\n");
  }
  return 0;
}
