#include "odbc_targets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "mariadb_server.h"
#include "odbc_session.h"
#include "postgresql_server.h"

namespace orvantis::test {

namespace {

struct Spelling {
  const char* bin;
  const char* key;
  const char* text;
  const char* len;
  const char* serial;
  const char* literal_prefix;
  const char* literal_suffix;
};

const Spelling& SpellingOf(OdbcDriver driver) {
  static const Spelling kSqlite = {"BLOB", "TEXT", "TEXT", "length", "INTEGER", "x'", "'"};
  static const Spelling kPostgresql = {"bytea", "text", "text", "octet_length",
                                       "int GENERATED ALWAYS AS IDENTITY", "'\\x", "'::bytea"};
  static const Spelling kMariadb = {"VARBINARY(64)", "VARCHAR(10)", "TEXT", "LENGTH",
                                    "INT AUTO_INCREMENT", "X'", "'"};
  switch (driver) {
    case OdbcDriver::kSqlite:
      return kSqlite;
    case OdbcDriver::kPostgresql:
      return kPostgresql;
    case OdbcDriver::kMariadb:
      break;
  }
  return kMariadb;
}

class SqliteTarget : public OdbcTarget {
 public:
  SqliteTarget() : OdbcTarget(OdbcDriver::kSqlite) {}
  void Execute(const std::string& sql) override { sandbox().MakeSqliteTable(Render(sql)); }
  std::string Query(const std::string& sql) override { return sandbox().Query(Render(sql)); }
  std::string TableText() override { return ReadFile(sandbox().TablePath()); }
  void Grant(const std::string& privileges) override {
    read_only_ = privileges.find("INSERT") == std::string::npos;
    if (!read_only_) return;
    chmod(sandbox().TablePath().c_str(), 0444);
    chmod(sandbox().DataDir().c_str(), 0555);
  }

 protected:
  std::string DsnSettings(const std::string&) const override {
    return std::string("Driver = ") + kSqliteDriver + "\nDatabase = " + sandbox_path() + "\n";
  }
  std::string Connection() const override {
    return std::string("DRIVER={") + kSqliteDriver + "};Database=" + sandbox_path();
  }
  bool ReadOnlyFile() const override { return read_only_; }

 private:
  std::string sandbox_path() const { return const_cast<SqliteTarget*>(this)->sandbox().TablePath(); }
  bool read_only_ = false;
};

class PostgresqlTarget : public OdbcTarget {
 public:
  PostgresqlTarget() : OdbcTarget(OdbcDriver::kPostgresql) {
    // psqlODBC reaches the server through libpq, which takes the password
    // from ~/.pgpass where the DSN gives none.
    WriteFile(sandbox().dir() / "home/.pgpass", std::string("*:*:*:*:") + kUserPassword + "\n");
    chmod((sandbox().dir() / "home/.pgpass").c_str(), 0600);
  }
  void Execute(const std::string& sql) override { db_.Execute(Render(sql)); }
  std::string Query(const std::string& sql) override { return db_.Query(Render(sql)); }
  std::string TableText() override { return db_.Query("SELECT t::text FROM scid t ORDER BY 1"); }
  void Grant(const std::string& privileges) override {
    db_.Execute("GRANT " + privileges + " ON scid TO " + kUser);
  }
  void ForgetPasswords() override { unlink((sandbox().dir() / "home/.pgpass").c_str()); }

 protected:
  std::string DsnSettings(const std::string& password) const override {
    std::string settings = std::string("Driver = ") + kPostgresqlDriver +
                           "\nServername = 127.0.0.1\nPort = " + Server().port +
                           "\nDatabase = " + db_.name() + "\nUsername = " + kUser + "\n";
    return password.empty() ? settings : settings + "Password = " + password + "\n";
  }
  std::string Connection() const override {
    return std::string("DRIVER={") + kPostgresqlDriver + "};SERVER=127.0.0.1;PORT=" +
           Server().port + ";DATABASE=" + db_.name();
  }

 private:
  TestDatabase db_;
};

class MariadbTarget : public OdbcTarget {
 public:
  MariadbTarget() : OdbcTarget(OdbcDriver::kMariadb) {}
  void Execute(const std::string& sql) override { db_.Execute(Render(sql)); }
  std::string Query(const std::string& sql) override { return db_.Query(Render(sql)); }
  std::string TableText() override { return db_.Query("SELECT * FROM scid"); }
  void Grant(const std::string& privileges) override {
    db_.Execute("GRANT " + privileges + " ON " + db_.name() + ".scid TO orvantis@'%'");
  }

 protected:
  std::string DsnSettings(const std::string& password) const override {
    std::string settings = std::string("Driver = ") + kMariadbDriver + "\nSERVER = 127.0.0.1\n" +
                           "PORT = " + Mariadb().port + "\nDATABASE = " + db_.name() +
                           "\nUID = orvantis\n";
    return password.empty() ? settings : settings + "PWD = " + password + "\n";
  }
  std::string Connection() const override {
    return std::string("DRIVER={") + kMariadbDriver + "};" + db_.Settings();
  }

 private:
  MariadbDatabase db_;
};

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (std::string::size_type at = text->find(from); at != std::string::npos;
       at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

}  // namespace

const char* DriverName(OdbcDriver driver) {
  switch (driver) {
    case OdbcDriver::kSqlite:
      return "sqlite";
    case OdbcDriver::kPostgresql:
      return "postgresql";
    case OdbcDriver::kMariadb:
      break;
  }
  return "mariadb";
}

std::unique_ptr<OdbcTarget> OdbcTarget::Make(OdbcDriver driver) {
  switch (driver) {
    case OdbcDriver::kSqlite:
      return std::make_unique<SqliteTarget>();
    case OdbcDriver::kPostgresql:
      return std::make_unique<PostgresqlTarget>();
    case OdbcDriver::kMariadb:
      break;
  }
  return std::make_unique<MariadbTarget>();
}

OdbcTarget::OdbcTarget(OdbcDriver driver) : driver_(driver) {
  mkdir((sandbox_.dir() / "odbc").c_str(), 0755);
  WriteFile(sandbox_.dir() / "odbc/odbcinst.ini", ReadFile(OdbcDriverFolder() + "/odbcinst.ini"));
  WriteFile(sandbox_.dir() / "odbc/odbc.ini", "");
  sandbox_.SetEnv("ODBCSYSINI", sandbox_.dir() / "odbc");
}

std::string OdbcTarget::Render(const std::string& sql) const {
  const Spelling& spelling = SpellingOf(driver_);
  auto literal = [&](const std::string& hex) {
    return spelling.literal_prefix + hex + spelling.literal_suffix;
  };
  std::string text = sql;
  ReplaceAll(&text, "{bin}", spelling.bin);
  ReplaceAll(&text, "{key}", spelling.key);
  ReplaceAll(&text, "{text}", spelling.text);
  ReplaceAll(&text, "{len}", spelling.len);
  ReplaceAll(&text, "{serial}", spelling.serial);
  ReplaceAll(&text, "{counting}", literal(kCountingHex));
  ReplaceAll(&text, "{ones}", literal(kOnesHex));
  ReplaceAll(&text, "{eighteen}", literal(std::string(kCountingHex) + "1011"));
  ReplaceAll(&text, "{none}", literal(""));
  return text;
}

void OdbcTarget::WriteDsn(const std::string& dsn, const std::string& password) {
  WriteFile(sandbox_.dir() / "odbc/odbc.ini", "[" + dsn + "]\n" + DsnSettings(password));
}

void OdbcTarget::UseDsn(const std::string& dsn, const std::string& password) {
  WriteDsn(dsn, password);
  sandbox_.WriteDataSources("[Orvantis]\ntype = ODBC\ndsn = " + dsn + "\n");
}

void OdbcTarget::UseConnection() {
  sandbox_.WriteDataSources("[Orvantis]\ntype = ODBC\nconnection = " + Connection() +
                            (driver_ == OdbcDriver::kSqlite ? "" : "\nuser = orvantis") + "\n");
}

RunOptions OdbcTarget::GuidRun(const std::string& input) {
  RunOptions options = sandbox_.GuidRun(input);
  if (ReadOnlyFile()) options.before_exec = DropFileModeOverride;
  return options;
}

}  // namespace orvantis::test
