// SPDX-License-Identifier: MIT
// The stored GUID on a PostgreSQL data source, against a real server.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "postgresql_server.h"
#include "postgresql_tables.h"
#include "sandbox.h"
#include "store/postgresql/postgresql_result.h"
#include "store/postgresql/postgresql_table.h"
#include "stored_guid_cases.h"

namespace orvantis::test {
namespace {

constexpr const char* kCounting = "'\\x000102030405060708090a0b0c0d0e0f'";
constexpr const char* kOnes = "'\\xffffffffffffffffffffffffffffffff'";
constexpr const char* kOnesText = "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}";

// The table as text, to tell whether a run changed it.
std::string TableText(const TestDatabase& db) {
  return db.Query("SELECT t::text FROM scid t ORDER BY 1");
}

// A run as `user` on `db` shows `shown`, nothing on standard error, and
// leaves the table as it was.
void ExpectShownAndTableUnchanged(const TestDatabase& db, const std::string& user,
                                  const std::string& shown, const std::string& name) {
  std::string before = TableText(db);
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), user, kUserPassword);
  RunResult run = sandbox.RunGuid("");
  EXPECT_EQ(run.out, shown) << name;
  EXPECT_EQ(run.err, "") << name;
  EXPECT_EQ(TableText(db), before) << name;
}

const std::regex kFreshGuid(
    "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");

const Engine kPostgresql = {"PostgreSQL", [] { return MakePostgresqlTables(); }};

INSTANTIATE_TEST_SUITE_P(PostgreSQL, StoredGuidCaseTest, CasesOn(kPostgresql), CaseName);

const std::string kCountingShown = NoNoDialogue(kCountingText);
const std::string kNullShown = NoNoDialogue(kNullText);
const std::string kData = "CREATE TABLE scid (\"Data\" bytea);";

// The server's notices and warnings stay off the console and standard error.
TEST(PostgresqlTest, NoticesOfTheServerAreNotShown) {
  TestDatabase db;
  db.Execute(std::string("CREATE FUNCTION noisy() RETURNS bytea LANGUAGE plpgsql AS $$ BEGIN "
                         "RAISE NOTICE 'a notice'; RAISE WARNING 'a warning'; RETURN ") +
             kCounting + "; END $$; CREATE VIEW scid AS SELECT noisy() AS Data");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);
  RunResult run = sandbox.RunGuid("");
  EXPECT_EQ(run.out, kCountingShown);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

// Over the server's socket (the case table runs over TCP); with only the
// privileges to read and add, and with columns that fill themselves in.
TEST(PostgresqlTest, AnEmptyTableGetsOneFreshGuidOverTheSocket) {
  TestDatabase db;
  db.Execute(
      "CREATE TABLE scid (id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY, Data bytea,"
      " note text NOT NULL DEFAULT '')");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  Sandbox sandbox;
  UseServer(sandbox, db.SocketConnection(), kUser, kUserPassword);
  RunResult first = sandbox.RunGuid("");
  std::string guid = ShownGuid(first);
  ASSERT_TRUE(std::regex_match(guid, kFreshGuid)) << first.out;
  EXPECT_EQ(first.out, NoNoDialogue(guid));
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(sandbox.RunGuid("").out, first.out);
  EXPECT_EQ(db.Query("SELECT count(*), octet_length(Data) FROM scid GROUP BY 2"), "1|16\n");
}

// Another program's transaction stores the first record while this run waits
// to insert its own: the server ends this run's write in a conflict, and the
// run starts it again, finds the other record and shows it.
TEST(PostgresqlTest, ARunThatLosesTheFirstWriteShowsTheWinnersGuid) {
  TestDatabase db;
  // Every record gets the key 1: the run's insert waits for the other one's.
  db.Execute("CREATE TABLE scid (id int PRIMARY KEY DEFAULT 1, Data bytea)");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  Session other(db.name());
  other.Query("BEGIN ISOLATION LEVEL SERIALIZABLE");
  other.Query("SELECT * FROM scid");
  other.Query("INSERT INTO scid VALUES (1, " + std::string(kOnes) + ")");
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);
  Child run(sandbox.GuidRun(""));
  const std::string waiting =
      "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + db.name() +
      "' AND application_name = 'orvantis-guid' AND wait_event_type = 'Lock'";
  for (int i = 0; i < 3000 && db.Query(waiting) != "1\n"; ++i) usleep(10000);
  ASSERT_EQ(db.Query(waiting), "1\n");
  other.Query("COMMIT");
  RunResult result = run.Wait();
  EXPECT_EQ(result.out, NoNoDialogue(kOnesText));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(db.Query("SELECT count(*) FROM scid"), "1\n");
}

// A table of the usual shapes (the bytea field first, then at most whole
// numbers) with one record is described by its row description and read in the
// same round trip; every other table, or more records, or a longer value, take
// the long way. Both must show what the table holds.
TEST(PostgresqlTest, TablesThatAreReadAheadShowWhatTheyHold) {
  const std::string key_after_data =
      "CREATE TABLE scid (\"Data\" bytea, \"Slot\" int NOT NULL DEFAULT 1 PRIMARY KEY"
      " CHECK (\"Slot\" = 1));";
  auto number_named_data = [](const std::string& type) {
    return "CREATE TABLE scid (g bytea, \"Data\" " + type + "); INSERT INTO scid VALUES (" +
           kCounting + ", 1)";
  };
  auto cannot_hold = [](const std::string& type) {
    return FailureDialogue("Field 'Data' cannot hold a GUID: its type is " + type + ", not bytea");
  };
  struct Case {
    const char* name;
    std::string sql;
    std::string shown;
  };
  const Case cases[] = {
      {"the one-record key after Data",
       key_after_data + "INSERT INTO scid (\"Data\") VALUES (" + kCounting + ")", kCountingShown},
      {"Data made without quotes",
       "CREATE TABLE scid (Data bytea); INSERT INTO scid VALUES (" + std::string(kCounting) + ")",
       kCountingShown},
      // Two records: the key's order, not the order in which they were stored.
      {"two records of a key after Data",
       "CREATE TABLE scid (\"Data\" bytea, k bigint PRIMARY KEY); INSERT INTO scid VALUES (" +
           std::string(kOnes) + ", 2), (" + kCounting + ", 1)",
       kCountingShown},
      {"a text field after Data",
       "CREATE TABLE scid (\"Data\" bytea, note text); INSERT INTO scid VALUES (" +
           std::string(kCounting) + ", 'x')",
       kCountingShown},
      // A value longer than a GUID is read again, for its length.
      {"17 bytes", kData + "INSERT INTO scid VALUES ('\\x000102030405060708090a0b0c0d0e0f10')",
       FailureDialogue("Field 'Data' holds 17 bytes, not the 16 bytes of a GUID")},
      {"1000 bytes", kData + "INSERT INTO scid VALUES (decode(repeat('ab', 1000), 'hex'))",
       FailureDialogue("Field 'Data' holds 1000 bytes, not the 16 bytes of a GUID")},
      // The type names that the row description alone must give as the
      // catalogs would.
      {"a smallint named Data", number_named_data("smallint"), cannot_hold("smallint")},
      {"an integer named Data", number_named_data("integer"), cannot_hold("integer")},
      {"a bigint named Data", number_named_data("bigint"), cannot_hold("bigint")},
  };
  for (const Case& c : cases) {
    TestDatabase db;
    db.Execute(c.sql);
    db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
    ExpectShownAndTableUnchanged(db, kUser, c.shown, c.name);
  }
}

// A table that another tool made, with a 300 MB text beside the GUID in its one
// record: the run fetches the GUID's field only, so that it needs no more
// memory than on a table of the same shape whose text is short.
TEST(PostgresqlTest, AHugeFieldBesideTheGuidIsNeverFetched) {
  auto peak_kb = [](const std::string& text) {
    TestDatabase db;
    db.Execute(kData + "ALTER TABLE scid ADD COLUMN note text; INSERT INTO scid VALUES (" +
               kCounting + ", " + text + ")");
    db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
    Sandbox sandbox;
    UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);
    RunResult run = sandbox.RunGuid("n\nn\n\n");
    EXPECT_EQ(run.out, kCountingShown) << text;
    EXPECT_EQ(run.err, "") << text;
    return run.max_rss_kb;
  };
  const long ordinary = peak_kb("'a short note'");
  const long huge = peak_kb("repeat('x', 300 * 1024 * 1024)");
  EXPECT_LT(huge, 3 * ordinary) << "ordinary table: " << ordinary << " kB";
  EXPECT_LT(huge, 300 * 1024 / 4) << "ordinary table: " << ordinary << " kB";
  RecordProperty("ordinary_kb", static_cast<int>(ordinary));
  RecordProperty("huge_kb", static_cast<int>(huge));
}

// A table that holds far more than the first record's GUID: a value of 200 MB
// in Data, or 2,000,000 records without a key. The run fetches no more than
// the first record and a few bytes of its Data: it needs little memory, and
// shows what the first record says.
TEST(PostgresqlTest, ALargeValueOrTableIsNeverReadWhole) {
  const struct {
    const char* name;
    std::string sql;
    std::string shown;
  } cases[] = {
      {"a 200 MB value",
       kData + "INSERT INTO scid VALUES (convert_to(repeat('x', 200 * 1024 * 1024), 'SQL_ASCII'))",
       FailureDialogue("Field 'Data' holds 209715200 bytes, not the 16 bytes of a GUID")},
      {"2,000,000 records without a key",
       kData + "INSERT INTO scid VALUES (" + kCounting +
           "); INSERT INTO scid SELECT '\\xffffffffffffffffffffffffffffffff'::bytea"
           " FROM generate_series(2, 2000000)",
       kCountingShown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDatabase db;
    db.Execute(c.sql);
    db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
    Sandbox sandbox;
    UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);
    RunResult run = sandbox.RunGuid("n\nn\n\n");
    EXPECT_EQ(run.out, c.shown);
    EXPECT_EQ(run.err, "");
    EXPECT_LT(run.max_rss_kb, 64 * 1024) << "the run read more than the first record's GUID";
  }
}

// The table that the data-source tool makes, with its one-record key: the
// first run stores one GUID, and the key takes its default.
TEST(PostgresqlTest, AnEmptyTableWithTheOneRecordKeyGetsOneFreshGuid) {
  TestDatabase db;
  db.Execute(
      "CREATE TABLE scid (\"Data\" bytea, \"Slot\" int NOT NULL DEFAULT 1 PRIMARY KEY"
      " CHECK (\"Slot\" = 1))");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  Sandbox sandbox;
  UseServer(sandbox, db.SocketConnection(), kUser, kUserPassword);
  RunResult first = sandbox.RunGuid("");
  std::string guid = ShownGuid(first);
  ASSERT_TRUE(std::regex_match(guid, kFreshGuid)) << first.out;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(sandbox.RunGuid("").out, first.out);
  EXPECT_EQ(db.Query("SELECT octet_length(\"Data\"), \"Slot\" FROM scid"), "16|1\n");
}

// Servers before version 10 have no identity columns, and before 12 no
// generated ones: the catalogs are asked only for the columns that the
// server's version has, and each version's question runs.
TEST(PostgresqlTest, TheCatalogsAreAskedByTheServersVersion) {
  TestDatabase db;
  db.Execute(
      "CREATE TABLE scid (id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY, \"Data\" bytea,"
      " copy bytea GENERATED ALWAYS AS (\"Data\") STORED, name text NOT NULL)");
  const std::string connection =
      db.TcpConnection() + " user=postgres password=" + Server().superuser_password;
  postgresql::ConnectionHandle server(PQconnectdb(connection.c_str()));
  ASSERT_EQ(PQstatus(server.get()), CONNECTION_OK) << PQerrorMessage(server.get());
  struct Case {
    int version;
    std::vector<bool> required;   // id, Data, copy, name
    std::vector<bool> read_only;  // generated
  };
  const Case cases[] = {
      {90600, {true, false, false, true}, {false, false, false, false}},
      {100000, {false, false, false, true}, {false, false, false, false}},
      {110000, {false, false, false, true}, {false, false, false, false}},
      {120000, {false, false, false, true}, {false, false, true, false}},
      {PQserverVersion(server.get()), {false, false, false, true}, {false, false, true, false}},
  };
  for (const Case& c : cases) {
    postgresql::TableShape shape =
        postgresql::DescribeTable(server.get(), Deadline(), "scid.db", c.version);
    ASSERT_TRUE(shape.present) << c.version;
    ASSERT_EQ(shape.fields.size(), 4u) << c.version;
    std::vector<bool> required, read_only;
    for (const FieldDef& field : shape.fields) {
      required.push_back(field.required);
      read_only.push_back(field.read_only);
    }
    EXPECT_EQ(required, c.required) << c.version;
    EXPECT_EQ(read_only, c.read_only) << c.version;
    EXPECT_EQ(shape.is_bytes, (std::vector<bool>{false, true, true, false})) << c.version;
    EXPECT_EQ(shape.order_by, " ORDER BY \"id\"") << c.version;
    EXPECT_FALSE(shape.in_recovery) << c.version;
    EXPECT_FALSE(
        postgresql::DescribeTable(server.get(), Deadline(), "absent.db", c.version).present);
  }
}

TEST(PostgresqlTest, AnAbsentTableShowsTheNullGuidAndIsNotCreated) {
  TestDatabase db;
  // A table of that name outside the search path does not count.
  db.Execute(
      "CREATE SCHEMA elsewhere; CREATE TABLE elsewhere.scid (Data bytea);"
      "INSERT INTO elsewhere.scid VALUES (" +
      std::string(kCounting) + ")");
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);
  RunResult run = sandbox.RunGuid("");
  EXPECT_EQ(run.out, kNullShown);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(db.Query("SELECT to_regclass('public.scid') IS NULL"), "t\n");
}

// A table that the role may read but not add to, or that it can only reach
// in read-only transactions: a record is read as usual; an empty table is not
// written. A table that it may not read at all, or whose schema it may not
// use, is a failure, never absent.
TEST(PostgresqlTest, PrivilegesDecideWhatARunMayDo) {
  struct Case {
    const char* name;
    const char* user;
    const char* privileges;
    bool with_record;
    std::string shown;
  };
  const Case cases[] = {
      {"read-only role, a record", kReadOnlyUser, "SELECT, INSERT", true, kCountingShown},
      {"read-only role, empty", kReadOnlyUser, "SELECT, INSERT", false,
       FailureDialogue("Cannot modify a read-only dataset")},
      {"insert only", kUser, "INSERT", false, FailureDialogue("permission denied for table scid")},
      {"a schema that the role may not use", kUser, "SELECT, INSERT", true,
       FailureDialogue("permission denied for schema hidden")},
  };
  for (const Case& c : cases) {
    TestDatabase db;
    // The table is in a schema of the search path that only the last case
    // leaves unusable.
    db.Execute("CREATE SCHEMA hidden; ALTER DATABASE " + db.name() +
               " SET search_path = hidden, public");
    if (c.shown.find("schema hidden") == std::string::npos) {
      db.Execute(std::string("GRANT USAGE ON SCHEMA hidden TO ") + c.user);
    }
    db.Execute("CREATE TABLE hidden.scid (Data bytea)");
    if (c.with_record) db.Execute("INSERT INTO scid VALUES (" + std::string(kCounting) + ")");
    db.Execute(std::string("GRANT ") + c.privileges + " ON scid TO " + c.user);
    ExpectShownAndTableUnchanged(db, c.user, c.shown, c.name);
  }
}

// Every way of not reaching the server is a failure with libpq's message (never
// a password in it); a password that nothing supplies and no terminal to ask
// on is a refused login. (A server that is not up is waited for:
// postgresql_late_server_test.cc.)
TEST(PostgresqlTest, AServerThatCannotBeReachedIsAFailure) {
  TestDatabase db;
  db.Execute(kData);
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  const std::string port = Server().port;
  Sandbox sandbox;
  const std::string pgpass = sandbox.dir() / "home/.pgpass";
  struct Case {
    const char* name;
    std::string connection;
    std::string pgpass_password;
    mode_t pgpass_mode;
    std::string shown;
  };
  const Case cases[] = {
      {"unknown database", "host=127.0.0.1 port=" + port + " dbname=nothing_here", kUserPassword,
       0600,
       FailureDialogue("connection to server at \"127.0.0.1\", port " + port +
                       " failed: FATAL:  database \"nothing_here\" does not exist")},
      {"wrong password", db.TcpConnection(), "not-the-password", 0600,
       FailureDialogue("connection to server at \"127.0.0.1\", port " + port +
                       " failed: FATAL:  password authentication failed for user \"orvantis\""
                       "\npassword retrieved from file \"" +
                       pgpass + "\"")},
      {"no password and no terminal", db.TcpConnection(), "", 0600,
       FailureDialogue("Cannot connect to database 'Orvantis'")},
      // libpq ignores a password file that others can read, and warns on
      // standard error, which must stay silent.
      {"a password file that others can read", db.TcpConnection(), kUserPassword, 0644,
       FailureDialogue("Cannot connect to database 'Orvantis'")},
      {"a password in the connection", db.TcpConnection() + " password=" + kUserPassword, "", 0600,
       FailureDialogue("The connection of data source 'Orvantis' holds a password; passwords "
                       "are never kept with a data source")},
      {"a password in a URI",
       "postgresql://orvantis:" + std::string(kUserPassword) + "@127.0.0.1:" + port + "/" +
           db.name(),
       "", 0600,
       FailureDialogue("The connection of data source 'Orvantis' holds a password; passwords "
                       "are never kept with a data source")},
  };
  for (const Case& c : cases) {
    UseServer(sandbox, c.connection, kUser, c.pgpass_password);
    chmod(pgpass.c_str(), c.pgpass_mode);
    RunResult run = sandbox.RunGuid("");
    EXPECT_EQ(run.out, c.shown) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(run.out.find(kUserPassword), std::string::npos) << c.name;
    EXPECT_EQ(TableText(db), "") << c.name;
  }
}

// A run on a directory data source never loads libpq; a run on a server does,
// through the engine module.
TEST(PostgresqlTest, LibpqIsLoadedOnlyForAServer) {
  TestDatabase db;
  db.Execute(kData + "INSERT INTO scid VALUES (" + kCounting + ")");
  db.Execute(std::string("GRANT SELECT ON scid TO ") + kUser);
  Sandbox sandbox;
  RunOptions local = sandbox.GuidRun("");
  local.env["LD_DEBUG"] = "files";  // the loader lists what it opens on standard error
  RunResult run = RunProgram(local);
  EXPECT_EQ(run.out, kNullShown);
  EXPECT_EQ(run.err.find("libpq"), std::string::npos);
  EXPECT_EQ(run.err.find("engine-postgresql"), std::string::npos);

  UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);
  RunOptions server = sandbox.GuidRun("");
  server.env["LD_DEBUG"] = "files";
  run = RunProgram(server);
  EXPECT_EQ(run.out, kCountingShown);
  EXPECT_NE(run.err.find("engine-postgresql.so"), std::string::npos);
  EXPECT_NE(run.err.find("libpq.so"), std::string::npos);
}

// A table that is there already with another shape than create-table's:
// refused with what differs, and left as it was.
struct ServerShapeCase {
  const char* name;
  const char* table;
  const char* difference;
};

class PostgresqlShapeTest : public ::testing::TestWithParam<ServerShapeCase> {};

TEST_P(PostgresqlShapeTest, CreateTableRefusesATableOfAnotherShape) {
  TestDatabase db;
  db.Execute(GetParam().table);
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);
  RunResult create = sandbox.RunDataSourceTool({"create-table", "Orvantis"});
  EXPECT_EQ(create.exit_code, 1);
  EXPECT_EQ(create.err,
            std::string("orvantis-datasource: Data source 'Orvantis' already has a table scid of "
                        "another shape: ") +
                GetParam().difference + "\n");
  EXPECT_EQ(create.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PostgresqlShapeTest,
    ::testing::Values(
        ServerShapeCase{"DataOfText", "CREATE TABLE scid (\"Data\" text, \"Slot\" int PRIMARY KEY)",
                        "its field Data cannot hold 16 bytes: its type is text, not bytea"},
        ServerShapeCase{"NoData", "CREATE TABLE scid (other bytea, \"Slot\" int PRIMARY KEY)",
                        "it has no field Data"},
        ServerShapeCase{"NoKey", "CREATE TABLE scid (\"Data\" bytea)",
                        "it has no key Slot that admits one record"}),
    [](const auto& info) { return info.param.name; });

TEST(PostgresqlTest, TheDataSourceToolSetsUpAServerTable) {
  TestDatabase db;
  db.Execute(std::string("GRANT CREATE ON SCHEMA public TO ") + kUser);
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword);
  sandbox.WriteDataSources("");
  std::string file_before = ReadFile(sandbox.DataSourceFile());

  RunResult refused = sandbox.RunDataSourceTool(
      {"add", "Orvantis", "--postgresql", db.TcpConnection() + " password=secret-word"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err.find("secret-word"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFile(sandbox.DataSourceFile()), file_before);

  RunResult add = sandbox.RunDataSourceTool(
      {"add", "Orvantis", "--postgresql", db.TcpConnection(), "--user", kUser});
  ASSERT_EQ(add.exit_code, 0) << add.err;
  RunResult create = sandbox.RunDataSourceTool({"create-table", "Orvantis"});
  ASSERT_EQ(create.exit_code, 0) << create.err;
  EXPECT_EQ(create.out,
            "Created the empty GUID table scid in schema public of data source "
            "'Orvantis'\n");
  RunResult again = sandbox.RunDataSourceTool({"create-table", "Orvantis"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out,
            "The GUID table scid is already there in schema public of data source 'Orvantis', "
            "of the shape that create-table makes; it is left as it is\n");

  RunResult first = sandbox.RunGuid("");
  std::string guid = ShownGuid(first);
  EXPECT_TRUE(std::regex_match(guid, kFreshGuid)) << first.out;
  RunResult show = sandbox.RunDataSourceTool({"show", "Orvantis"});
  EXPECT_NE(show.out.find("table scid.db: GUID " + guid + "\n"), std::string::npos) << show.out;
  // The table holds 16 bytes or nothing, and one record only.
  EXPECT_THROW(db.Execute("INSERT INTO scid VALUES ('\\x00')"), std::runtime_error);
  EXPECT_THROW(db.Execute("INSERT INTO scid VALUES (NULL)"), std::runtime_error);
  EXPECT_THROW(db.Execute("INSERT INTO scid VALUES (NULL, 2)"), std::runtime_error);
}

}  // namespace
}  // namespace orvantis::test
