// SPDX-License-Identifier: MIT
#include "odbc_targets.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

#include "mariadb_server.h"
#include "odbc_session.h"
#include "postgresql_server.h"

namespace orvantis::test {

namespace {

// One driver's SQL words for the placeholders that Render fills in. A byte value is written as
// literal_prefix, hexadecimal digits, literal_suffix: 00FF becomes x'00FF' for SQLite,
// '\x00FF'::bytea for PostgreSQL and X'00FF' for MariaDB.
struct Spelling {
  const char* bin;
  const char* key;
  const char* text;
  // The function that gives a byte value's length in bytes; PostgreSQL's octet_length counts bytes
  // for text as well, while SQLite's length counts characters there.
  const char* len;
  const char* serial;
  const char* literal_prefix;
  const char* literal_suffix;
};

// The tables are static, so the returned reference stays valid. The switch has no default label,
// which lets a compiler that checks enum switches point out a new driver; until it gets a case of
// its own, it would be given MariaDB's spelling.
const Spelling& SpellingOf(OdbcDriver driver) {
  static const Spelling kSqlite = {"BLOB", "TEXT", "TEXT", "length", "INTEGER", "x'", "'"};
  static const Spelling kPostgresql = {
      "bytea", "text",    "text", "octet_length", "int GENERATED ALWAYS AS IDENTITY",
      "'\\x",  "'::bytea"};
  // MariaDB cannot index a TEXT column without a prefix length, so a key column needs a bounded
  // type here.
  static const Spelling kMariadb = {"VARBINARY(64)",      "VARCHAR(10)", "TEXT", "LENGTH",
                                    "INT AUTO_INCREMENT", "X'",          "'"};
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

// Works on the sandbox's database file directly, with no server or user: the password given to
// DsnSettings is ignored, and privileges become file modes.
class SqliteTarget : public OdbcTarget {
 public:
  SqliteTarget() : OdbcTarget(OdbcDriver::kSqlite) {}
  void Execute(const std::string& sql) override { sandbox().MakeSqliteTable(Render(sql)); }
  std::string Query(const std::string& sql) override { return sandbox().Query(Render(sql)); }
  // The text is the database file itself rather than its rows, so a change of the schema or the
  // file header shows as well.
  std::string TableText() override { return ReadFile(sandbox().TablePath()); }
  // Without "INSERT" in the list, the file and its folder become read-only: "SELECT" leads to the
  // two chmod calls, "SELECT, INSERT" leaves the modes as they are.
  void Grant(const std::string& privileges) override {
    read_only_ = privileges.find("INSERT") == std::string::npos;
    if (!read_only_) return;
    chmod(sandbox().TablePath().c_str(), 0444);
    // The folder matters too, because SQLite creates its journal beside the database file.
    chmod(sandbox().DataDir().c_str(), 0555);
  }

 protected:
  std::string DsnSettings(const std::string&) const override {
    return std::string("Driver = ") + kSqliteDriver + "\nDatabase = " + sandbox_path() + "\n";
  }
  std::string Connection() const override {
    return std::string("DRIVER={") + kSqliteDriver + "};Database=" + sandbox_path();
  }
  // GuidRun asks this before each run, since file modes alone do not hold back a process with
  // root's privileges.
  bool ReadOnlyFile() const override { return read_only_; }

 public:
  // The argument passes through Render, so a placeholder such as {ones} arrives in the INSERT as a
  // complete quoted literal; bare digits would stay unquoted.
  std::unique_ptr<OtherWrite> StartOtherWrite(const std::string& hex) override {
    return std::make_unique<SqliteWrite>(sandbox().TablePath(), Render(hex));
  }

 private:
  // BEGIN IMMEDIATE holds SQLite's write lock: a run may read, but its insert
  // finds the database locked until the commit.
  class SqliteWrite : public OtherWrite {
   public:
    SqliteWrite(const std::string& path, const std::string& literal) : path_(path) {
      sqlite3_open(path.c_str(), &db_);
      sqlite3_busy_timeout(db_, 30000);  // the commit waits for the run to let go
      Run("BEGIN IMMEDIATE; INSERT INTO scid (Data) VALUES (" + literal + ")");
    }
    // Closing a connection with an open transaction rolls it back, so a write that was never
    // committed leaves no record.
    ~SqliteWrite() override { sqlite3_close(db_); }
    // SQLite shows no waits, but a run that meets the lock sleeps between
    // its tries (the driver's busy handler), and a run on its way to the lock
    // never sleeps: the run has the file open and the kernel has one of its
    // threads (the driver's calls run on a thread of their own) asleep in a
    // timed sleep, twice in a row.
    bool WaitUntilBlocked(int pid) override {
      // Counts sightings in a row, and one miss starts again from 0: asleep, awake, asleep, asleep
      // gives 1, 0, 1, 2 and ends the loop. 2000 tries 5 ms apart give up after some ten seconds,
      // with false.
      int asleep = 0;
      for (int i = 0; i < 2000 && asleep < 2; ++i) {
        asleep = HasOpen(pid) && HasThreadIn(pid, "hrtimer_nanosleep") ? asleep + 1 : 0;
        usleep(5000);
      }
      return asleep == 2;
    }
    // With a rollback journal, COMMIT needs every reader to have let go of the file; one that
    // stays past the 30 seconds of the busy timeout makes the commit fail, and Run throws.
    void Commit() override { Run("COMMIT"); }
    void RollBack() override { Run("ROLLBACK"); }

   private:
    void Run(const std::string& sql) {
      if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
      }
    }
    // The kernel names the function that a thread sleeps in under /proc/PID/task/TID/wchan, with
    // no newline at the end, hence the comparison of the whole text. A process that has already
    // gone has no task folder and counts as not waiting.
    static bool HasThreadIn(int pid, const std::string& wait) {
      std::string tasks = "/proc/" + std::to_string(pid) + "/task";
      DIR* dir = opendir(tasks.c_str());
      if (dir == nullptr) return false;
      bool found = false;
      while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (ReadFile(tasks + "/" + entry->d_name + "/wchan") == wait) found = true;
      }
      closedir(dir);
      return found;
    }
    // Each entry of /proc/PID/fd is a link to the open file. The links hold resolved absolute
    // paths, so path_ has to be spelt the same way to match.
    bool HasOpen(int pid) const {
      std::string fds = "/proc/" + std::to_string(pid) + "/fd";
      DIR* dir = opendir(fds.c_str());
      if (dir == nullptr) return false;
      bool found = false;
      while (dirent* entry = readdir(dir)) {
        char target[4096];
        // readlink adds no terminating null, so the string is built from the returned length. The
        // entries "." and ".." are no links; they yield -1 and drop out at the next check.
        ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path_) found = true;
      }
      closedir(dir);
      return found;
    }
    std::string path_;
    sqlite3* db_ = nullptr;
  };

  // The const overrides DsnSettings and Connection need the path, but sandbox() is reached as
  // non-const. The cast is defined because Make creates the targets as non-const objects.
  std::string sandbox_path() const {
    return const_cast<SqliteTarget*>(this)->sandbox().TablePath();
  }
  bool read_only_ = false;
};

class PostgresqlWrite : public OdbcTarget::OtherWrite {
 public:
  PostgresqlWrite(const TestDatabase& db, const std::string& literal)
      : db_(db), session_(db.name()) {
    // The order matters: the SELECT takes the transaction's snapshot and records its read of the
    // table, and the INSERT then holds the key that the run's own insert will ask for.
    session_.Query("BEGIN ISOLATION LEVEL SERIALIZABLE");
    session_.Query("SELECT * FROM scid");
    session_.Query("INSERT INTO scid (Data) VALUES (" + literal + ")");
  }
  // pg_stat_activity covers the whole server, so the query is narrowed to this database. This
  // object's own session is idle between statements and is not counted; the one waiter is the run.
  // At 10 ms a try, it gives up after at least 30 seconds.
  bool WaitUntilBlocked(int) override {
    const std::string waiting = "SELECT count(*) FROM pg_stat_activity WHERE datname = '" +
                                db_.name() + "' AND wait_event_type = 'Lock'";
    for (int i = 0; i < 3000; ++i, usleep(10000)) {
      if (db_.Query(waiting) == "1\n") return true;
    }
    return false;
  }
  void Commit() override { session_.Query("COMMIT"); }
  void RollBack() override { session_.Query("ROLLBACK"); }

 private:
  // Borrowed from the target, which therefore has to outlive this write.
  const TestDatabase& db_;
  Session session_;
};

class PostgresqlTarget : public OdbcTarget {
 public:
  PostgresqlTarget() : OdbcTarget(OdbcDriver::kPostgresql) {
    // psqlODBC reaches the server through libpq, which takes the password
    // from ~/.pgpass where the DSN gives none.
    WriteFile(sandbox().dir() / "home/.pgpass", std::string("*:*:*:*:") + kUserPassword + "\n");
    // libpq ignores a password file that the group or others can access.
    chmod((sandbox().dir() / "home/.pgpass").c_str(), 0600);
  }
  void Execute(const std::string& sql) override { db_.Execute(Render(sql)); }
  std::string Query(const std::string& sql) override { return db_.Query(Render(sql)); }
  // The cast of the whole row to text works for whatever columns a test gives the table, and
  // sorting by it makes the result independent of the order of storage.
  std::string TableText() override { return db_.Query("SELECT t::text FROM scid t ORDER BY 1"); }
  // The table has to exist by now: PostgreSQL refuses a grant on a missing relation.
  void Grant(const std::string& privileges) override {
    db_.Execute("GRANT " + privileges + " ON scid TO " + kUser);
  }
  void ForgetPasswords() override { unlink((sandbox().dir() / "home/.pgpass").c_str()); }

  // Every record gets the key 1 (a table with a primary key has its own): the
  // run's insert waits for the other one's, and the server ends it in a
  // serialization failure at the other's commit.
  std::unique_ptr<OtherWrite> StartOtherWrite(const std::string& hex) override {
    // Comes before the other transaction starts, because ALTER TABLE needs an exclusive lock and
    // would wait for that transaction's locks. Records already in the table get the key 1 as well,
    // so without a primary key of its own the table can hold one record at most.
    db_.Execute(
        "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_index WHERE indrelid = 'scid'::regclass "
        "AND indisprimary) THEN ALTER TABLE scid ADD COLUMN id int PRIMARY KEY DEFAULT 1; "
        "END IF; END $$");
    return std::make_unique<PostgresqlWrite>(db_, Render(hex));
  }

 protected:
  // An empty password leaves the line out altogether, so that libpq turns to ~/.pgpass.
  std::string DsnSettings(const std::string& password) const override {
    std::string settings = std::string("Driver = ") + kPostgresqlDriver +
                           "\nServername = 127.0.0.1\nPort = " + Server().port +
                           "\nDatabase = " + db_.name() + "\nUsername = " + kUser + "\n";
    return password.empty() ? settings : settings + "Password = " + password + "\n";
  }
  std::string ServerPort() const override { return Server().port; }
  std::string Connection() const override {
    return std::string("DRIVER={") + kPostgresqlDriver +
           "};SERVER=127.0.0.1;PORT=" + Server().port + ";DATABASE=" + db_.name();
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
  std::string ServerPort() const override { return Mariadb().port; }
  std::string Connection() const override {
    return std::string("DRIVER={") + kMariadbDriver + "};" + db_.Settings();
  }

 public:
  // The run's serializable read of the first record waits for the other
  // transaction's new record, and then finds it.
  std::unique_ptr<OtherWrite> StartOtherWrite(const std::string& hex) override {
    return std::make_unique<MariadbWrite>(db_, Render(hex));
  }

 private:
  class MariadbWrite : public OtherWrite {
   public:
    MariadbWrite(const MariadbDatabase& db, const std::string& literal)
        : db_(db), session_(db.RootConnection()) {
      // Autocommit goes off before the INSERT; otherwise the record would be committed at once and
      // the run would have nothing to wait for.
      session_.Begin();
      session_.Execute("INSERT INTO scid (Data) VALUES (" + literal + ")");
    }
    // The run's statement stays in the process list while it waits.
    bool WaitUntilBlocked(int) override {
      // A connection that sits between statements has a NULL INFO and is not counted.
      const std::string waiting =
          "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'orvantis' AND "
          "INFO IS NOT NULL";
      for (int i = 0; i < 3000; ++i, usleep(10000)) {
        if (db_.Query(waiting) == "1\n") return true;
      }
      return false;
    }
    void Commit() override { session_.Commit(); }
    void RollBack() override { session_.RollBack(); }

   private:
    const MariadbDatabase& db_;
    OdbcSession session_;
  };

 private:
  MariadbDatabase db_;
};

// The search resumes behind the inserted text, so a replacement that contains `from` cannot loop:
// "a" to "aa" in "ba" replaces at 1, goes on at 3 and ends with "baa". `from` must not be empty.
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

// The base constructor has already prepared the sandbox for ODBC, so the caller can go straight on
// to Execute, Grant and one of the Use methods.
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

// Has to come before WriteOdbcDsn, which writes into the folder made here. A further call finds
// the folder in place and empties odbc.ini, dropping the DSN written earlier.
void PrepareOdbc(Sandbox& sandbox) {
  mkdir((sandbox.dir() / "odbc").c_str(), 0755);
  WriteFile(sandbox.dir() / "odbc/odbcinst.ini", ReadFile(OdbcDriverFolder() + "/odbcinst.ini"));
  WriteFile(sandbox.dir() / "odbc/odbc.ini", "");
  // unixODBC looks in this folder for both odbcinst.ini and the system's odbc.ini, in place of its
  // built-in one.
  sandbox.SetEnv("ODBCSYSINI", sandbox.dir() / "odbc");
  // For the sanitizer build: what the drivers themselves leak is not ours.
  sandbox.SetEnv("LSAN_OPTIONS",
                 "print_suppressions=0:suppressions=" ORVANTIS_ODBC_LEAK_SUPPRESSIONS);
}

// Writes the whole file anew, so the last DSN written is the only one. `settings` consists of
// complete lines, each with its newline.
void WriteOdbcDsn(Sandbox& sandbox, const std::string& dsn, const std::string& settings) {
  WriteFile(sandbox.dir() / "odbc/odbc.ini", "[" + dsn + "]\n" + settings);
}

// Runs before the derived constructors, which may then use the sandbox. DsnSettings and Connection
// cannot be called from here, as their overrides are not in effect yet.
OdbcTarget::OdbcTarget(OdbcDriver driver) : driver_(driver) { PrepareOdbc(sandbox_); }

// Turns SQL with placeholders into the driver's dialect: "Data {bin}" becomes "Data bytea" for
// PostgreSQL. Text without placeholders comes back unchanged.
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
  // Four more digits, that is the two bytes 10 and 11 after the counting value.
  ReplaceAll(&text, "{eighteen}", literal(std::string(kCountingHex) + "1011"));
  // No digits between prefix and suffix, such as x'' in SQLite: a value of length zero, which is
  // not NULL.
  ReplaceAll(&text, "{none}", literal(""));
  return text;
}

void OdbcTarget::WriteDsn(const std::string& dsn, const std::string& password) {
  WriteOdbcDsn(sandbox_, dsn, DsnSettings(password));
}

// Links two files: odbc.ini defines the DSN, and the program's data source "Orvantis" names it.
// `settings` lands at the end of that data source's section, not in the DSN.
void OdbcTarget::UseDsn(const std::string& dsn, const std::string& password,
                        const std::string& settings) {
  WriteDsn(dsn, password);
  sandbox_.WriteDataSources("[Orvantis]\ntype = ODBC\ndsn = " + dsn + "\n" + settings);
}

void OdbcTarget::UseDsnThrough(const std::string& port, const std::string& dsn,
                               const std::string& password, const std::string& settings) {
  std::string dsn_settings = DsnSettings(password);
  // Taking in "= " and the newline matches a whole value: port 5432 is not found within 15432. The
  // port's line stands before the database, user and password, so the first match is the port;
  // with `port` 6000, "Port = 5432" becomes "Port = 6000".
  const std::string server = "= " + ServerPort() + "\n";
  std::string::size_type at = dsn_settings.find(server);
  // A target without a server port, or settings that spell it otherwise, would leave the DSN
  // pointing past `port`; the test stops here instead.
  if (ServerPort().empty() || at == std::string::npos) {
    throw std::logic_error("no server port to go through");
  }
  dsn_settings.replace(at, server.size(), "= " + port + "\n");
  WriteOdbcDsn(sandbox_, dsn, dsn_settings);
  sandbox_.WriteDataSources("[Orvantis]\ntype = ODBC\ndsn = " + dsn + "\n" + settings);
}

// Needs no DSN: the connection string names the driver, which unixODBC looks up in odbcinst.ini.
// SQLite has no users and so gets no user line.
void OdbcTarget::UseConnection(const std::string& settings) {
  sandbox_.WriteDataSources("[Orvantis]\ntype = ODBC\nconnection = " + Connection() +
                            (driver_ == OdbcDriver::kSqlite ? "" : "\nuser = orvantis") + "\n" +
                            settings);
}

RunOptions OdbcTarget::GuidRun(const std::string& input) {
  RunOptions options = sandbox_.GuidRun(input);
  // Applies to a run started after a Grant without INSERT on SQLite; call Grant first, since the
  // options are fixed here.
  if (ReadOnlyFile()) options.before_exec = DropFileModeOverride;
  return options;
}

}  // namespace orvantis::test
