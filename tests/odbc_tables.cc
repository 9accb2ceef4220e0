// SPDX-License-Identifier: MIT
// The stored-GUID case tables through the tested ODBC drivers: the SQLite
// driver on the SQLite case files, psqlODBC on the PostgreSQL case tables
// (their makers in odbc_table_makers.cc), and MariaDB Connector/ODBC on tables
// of the MariaDB test server. The data source "Orvantis" is a DSN of the
// sandbox's odbc.ini.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "mariadb_server.h"
#include "odbc_session.h"
#include "odbc_table_makers.h"
#include "odbc_targets.h"

namespace orvantis::test {
namespace {

class OdbcMariadbTables : public TableMaker {
 public:
  void Make(const TableSpec& spec, Sandbox& sandbox) override {
    OdbcSession session(db_.RootConnection());
    // The cases quote names as standard SQL does.
    session.Execute("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES')");
    std::string sql =
        TableSql(spec, {Type, [](const std::string& bytes) { return "X'" + Hex(bytes) + "'"; }});
    for (std::string::size_type at = sql.find("; "); at != std::string::npos;
         at = sql.find("; ", at)) {
      sql.replace(at, 2, ";\n");
    }
    session.Execute(sql);
    db_.Execute(std::string("GRANT ") + (spec.read_only ? "SELECT" : "SELECT, INSERT") + " ON " +
                db_.name() + ".scid TO orvantis@'%'");
    UseOdbcDsn(sandbox, std::string("Driver = ") + kMariadbDriver +
                            "\nSERVER = 127.0.0.1\nPORT = " + Mariadb().port + "\nDATABASE = " +
                            db_.name() + "\nUID = orvantis\nPWD = " + kOdbcUserPassword + "\n");
  }
  std::string Contents(const Sandbox&) override { return db_.Query("SELECT * FROM scid"); }
  std::vector<std::string> StoredData(const Sandbox&) override {
    return BytesOfHexLines(db_.Query("SELECT HEX(Data) FROM scid"));
  }
  bool ReadOnlyByFileMode() const override { return false; }

 private:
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

const Engine kOdbcSqlite = {"ODBC SQLite", MakeOdbcSqliteTables};
const Engine kOdbcPostgresql = {"ODBC PostgreSQL", MakeOdbcPostgresqlTables};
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
