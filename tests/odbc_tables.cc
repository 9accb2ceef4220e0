// SPDX-License-Identifier: MIT
// The stored-GUID case tables through the tested ODBC drivers: the SQLite
// driver on the SQLite case files, psqlODBC on the PostgreSQL case tables, and
// MariaDB Connector/ODBC on tables of the MariaDB test server. The data source
// "Orvantis" is a DSN of the sandbox's odbc.ini.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "mariadb_server.h"
#include "odbc_session.h"
#include "odbc_targets.h"
#include "postgresql_tables.h"
#include "stored_guid_cases.h"

namespace orvantis::test {
namespace {

void UseDsn(Sandbox& sandbox, const std::string& settings) {
  PrepareOdbc(sandbox);
  WriteOdbcDsn(sandbox, "orvantis_test", settings);
  sandbox.WriteDataSources("[Orvantis]\ntype = ODBC\ndsn = orvantis_test\n");
}

class OdbcSqliteTables : public TableMaker {
 public:
  void Make(const TableSpec& spec, Sandbox& sandbox) override {
    files_->Make(spec, sandbox);
    UseDsn(sandbox,
           std::string("Driver = ") + kSqliteDriver + "\nDatabase = " + sandbox.TablePath() + "\n");
  }
  std::string Contents(const Sandbox& sandbox) override { return files_->Contents(sandbox); }
  std::vector<std::string> StoredData(const Sandbox& sandbox) override {
    return files_->StoredData(sandbox);
  }
  // As the ODBC engine quotes the table's name.
  std::string ShownName(const Sandbox&) override { return "\"scid\""; }

 private:
  std::unique_ptr<TableMaker> files_ = MakeSqliteTables();
};

class OdbcPostgresqlTables : public TableMaker {
 public:
  void Make(const TableSpec& spec, Sandbox& sandbox) override {
    tables_.Make(spec, sandbox);  // also a ~/.pgpass, which psqlODBC's libpq reads
    UseDsn(sandbox, std::string("Driver = ") + kPostgresqlDriver +
                        "\nServername = 127.0.0.1\nPort = " + Server().port +
                        "\nDatabase = " + tables_.db().name() + "\nUsername = " + kUser + "\n");
  }
  std::string Contents(const Sandbox& sandbox) override { return tables_.Contents(sandbox); }
  std::vector<std::string> StoredData(const Sandbox& sandbox) override {
    return tables_.StoredData(sandbox);
  }
  // As the ODBC engine quotes the table's name.
  std::string ShownName(const Sandbox&) override { return "\"public\".\"scid\""; }

 private:
  PostgresqlTables tables_;
};

class OdbcMariadbTables : public TableMaker {
 public:
  void Make(const TableSpec& spec, Sandbox& sandbox) override {
    OdbcSession session(db_.RootConnection());
    // The cases quote names as standard SQL does. InnoDB's strict mode
    // refuses a table whose widest possible row would not fit a page, though
    // the cases' rows are small (667 fields of which one is filled).
    session.Execute(
        "SET SESSION sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES');\n"
        "SET SESSION innodb_strict_mode = OFF");
    std::string sql =
        TableSql(spec, {Type, [](const std::string& bytes) { return "X'" + Hex(bytes) + "'"; }}) +
        InsertSql(spec.insert);
    for (std::string::size_type at = sql.find("; "); at != std::string::npos;
         at = sql.find("; ", at)) {
      sql.replace(at, 2, ";\n");
    }
    session.Execute(sql);
    db_.Execute(std::string("GRANT ") + (spec.read_only ? "SELECT" : "SELECT, INSERT") + " ON " +
                db_.name() + ".scid TO orvantis@'%'");
    UseDsn(sandbox, std::string("Driver = ") + kMariadbDriver + "\nSERVER = 127.0.0.1\nPORT = " +
                        Mariadb().port + "\nDATABASE = " + db_.name() +
                        "\nUID = orvantis\nPWD = " + kOdbcUserPassword + "\n");
  }
  std::string Contents(const Sandbox&) override { return db_.Query("SELECT * FROM scid"); }
  std::vector<std::string> StoredData(const Sandbox&) override {
    return BytesOfHexLines(db_.Query("SELECT HEX(Data) FROM scid"));
  }
  // As the ODBC engine quotes the table's name.
  std::string ShownName(const Sandbox&) override { return "`scid`"; }

 private:
  // What an insert does, by MariaDB's means: a trigger that changes the
  // record before it is stored; a table of the BLACKHOLE engine, which
  // accepts every record and keeps none; a view in place of the table that
  // hides every record from the program's user (MariaDB has no row
  // policies), while the records stay in the table behind it.
  static std::string InsertSql(Insert insert) {
    auto before_insert = [](const std::string& data) {
      return " CREATE TRIGGER change_data BEFORE INSERT ON scid FOR EACH ROW SET "
             "NEW.\"Data\" = " +
             data + ";";
    };
    switch (insert) {
      case Insert::kKept:
        return "";
      case Insert::kDataBlanked:
        return before_insert("NULL");
      case Insert::kDataRewritten:
        return before_insert("X'" + std::string(32, 'F') + "'");
      case Insert::kDropped:
        return " ALTER TABLE scid ENGINE = BLACKHOLE;";
      case Insert::kHidden:
        return " RENAME TABLE scid TO scid_rows; CREATE VIEW scid AS SELECT * FROM scid_rows "
               "WHERE USER() NOT LIKE 'orvantis@%';";
    }
    return "";
  }

  static std::string Type(const Column& column) {
    if (column.numbered) return "INT AUTO_INCREMENT";
    if (!column.generated_from.empty()) {
      return "VARBINARY(64) AS (\"" + column.generated_from + "\") PERSISTENT";
    }
    switch (column.type) {
      case ColumnType::kBytes:
        return "VARBINARY(64)";
      case ColumnType::kText:
        return "VARCHAR(64)";
      case ColumnType::kInteger:
        return "INT";
      case ColumnType::kUntyped:
        break;
    }
    throw std::invalid_argument("every MariaDB column has a type");
  }

  MariadbDatabase db_;
};

const Engine kOdbcSqlite = {"ODBC SQLite", [] { return std::make_unique<OdbcSqliteTables>(); }};
const Engine kOdbcPostgresql = {"ODBC PostgreSQL",
                                [] { return std::make_unique<OdbcPostgresqlTables>(); }};
// What leads MariaDB Connector/ODBC's messages: "[ma-DRIVER][SERVER]", with
// both versions; learnt from a statement that the server refuses.
std::string MariadbMessagePrefix() {
  static const std::string prefix = [] {
    MariadbDatabase db;
    try {
      OdbcSession(db.RootConnection()).Execute("SELECT * FROM no_such_table");
    } catch (const std::runtime_error& failure) {
      std::string text = failure.what();
      std::string::size_type start = text.find("[ma-");
      std::string::size_type end = text.find(']', text.find(']', start) + 1);
      if (start != std::string::npos && end != std::string::npos) {
        return text.substr(start, end + 1 - start);
      }
    }
    throw std::runtime_error("no MariaDB message to learn its prefix from");
  }();
  return prefix;
}

const Engine kOdbcMariadb = {"ODBC MariaDB",
                             [] { return std::make_unique<OdbcMariadbTables>(); },
                             {},
                             [](const std::string& text) {
                               std::string shown = text;
                               std::string::size_type at = shown.find("{MariaDB}");
                               if (at != std::string::npos)
                                 shown.replace(at, 9, MariadbMessagePrefix());
                               return shown;
                             }};

INSTANTIATE_TEST_SUITE_P(OdbcSqlite, StoredGuidCaseTest, CasesOn(kOdbcSqlite), CaseName);
INSTANTIATE_TEST_SUITE_P(OdbcPostgresql, StoredGuidCaseTest, CasesOn(kOdbcPostgresql), CaseName);
INSTANTIATE_TEST_SUITE_P(OdbcMariadb, StoredGuidCaseTest, CasesOn(kOdbcMariadb), CaseName);

}  // namespace
}  // namespace orvantis::test
