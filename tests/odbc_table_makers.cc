// SPDX-License-Identifier: MIT
#include "odbc_table_makers.h"

#include "odbc_session.h"
#include "odbc_targets.h"
#include "postgresql_tables.h"

namespace orvantis::test {

namespace {

// Puts the stored-GUID case tables behind ODBC by wrapping the makers for SQLite and PostgreSQL.
// Make first lets the wrapped maker build the table, then writes a DSN and a data source that lead
// to it. Contents and StoredData go to the wrapped maker, not through the DSN.
class OdbcSqliteTables : public TableMaker {
 public:
  void Make(const TableSpec& spec, Sandbox& sandbox) override {
    files_->Make(spec, sandbox);
    UseOdbcDsn(sandbox, std::string("Driver = ") + kSqliteDriver +
                            "\nDatabase = " + sandbox.TablePath() + "\n");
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

// Holds the concrete PostgresqlTables, because the DSN takes the database's name from its db().
class OdbcPostgresqlTables : public TableMaker {
 public:
  void Make(const TableSpec& spec, Sandbox& sandbox) override {
    tables_.Make(spec, sandbox);  // also a ~/.pgpass, which psqlODBC's libpq reads
    // The settings name a user but no password, which is left to the ~/.pgpass file.
    UseOdbcDsn(sandbox, std::string("Driver = ") + kPostgresqlDriver +
                            "\nServername = 127.0.0.1\nPort = " + Server().port +
                            "\nDatabase = " + tables_.db().name() + "\nUsername = " + kUser + "\n");
  }
  std::string Contents(const Sandbox& sandbox) override { return tables_.Contents(sandbox); }
  std::vector<std::string> StoredData(const Sandbox& sandbox) override {
    return tables_.StoredData(sandbox);
  }
  // As the ODBC engine quotes the table's name.
  std::string ShownName(const Sandbox&) override { return "\"public\".\"scid\""; }
  // The table lives in a server, so the mode of a file cannot make it read-only.
  bool ReadOnlyByFileMode() const override { return false; }

 private:
  PostgresqlTables tables_;
};

}  // namespace

void UseOdbcDsn(Sandbox& sandbox, const std::string& settings) {
  PrepareOdbc(sandbox);
  WriteOdbcDsn(sandbox, "orvantis_test", settings);
  // The program goes from "Orvantis" to the dsn key and from there to the odbc.ini section, so the
  // name here must equal the one given to WriteOdbcDsn.
  sandbox.WriteDataSources("[Orvantis]\ntype = ODBC\ndsn = orvantis_test\n");
}

std::unique_ptr<TableMaker> MakeOdbcSqliteTables() { return std::make_unique<OdbcSqliteTables>(); }

std::unique_ptr<TableMaker> MakeOdbcPostgresqlTables() {
  return std::make_unique<OdbcPostgresqlTables>();
}

}  // namespace orvantis::test
