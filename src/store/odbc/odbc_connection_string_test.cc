// SPDX-License-Identifier: MIT
#include "store/odbc/odbc_connection_string.h"

#include <gtest/gtest.h>

#include "runtime/exception.h"

namespace orvantis::odbc {
namespace {

TEST(OdbcConnectionStringTest, APasswordAnywhereIsRefusedWithoutBeingShown) {
  struct Case {
    const char* connection;
    bool refused;
  };
  // The refused cases cover a plain key, one in lower case with blanks around it, a braced value
  // with ';' and '}}' in it, and a password nested in another setting. The accepted ones hold
  // "pwd" or "password" in a value only, where no '=' makes it a key.
  const Case cases[] = {
      {"DRIVER={SQLite3};Database=/var/lib/x.db", false},
      {"DSN=central;UID=alice", false},
      {"DSN=central;PWD=secret", true},
      {"DSN=central; pwd = secret ;UID=alice", true},
      {"DRIVER={MariaDB};Password={se;cr}}et}", true},
      {"DRIVER={x};Options={UID=a;PWD=secret}", true},
      {"DRIVER={x};Database={pwd-store}", false},
      {"DRIVER={x};Comment=password is kept elsewhere", false},
  };
  for (const Case& c : cases) {
    if (!c.refused) {
      EXPECT_NO_THROW(RefusePasswordIn("Central", c.connection)) << c.connection;
      continue;
    }
    try {
      RefusePasswordIn("Central", c.connection);
      // Reached only when nothing was thrown. It records the failure without ending the test, so
      // the remaining cases still run.
      ADD_FAILURE() << c.connection << " was not refused";
    } catch (const EDBEngineError& failure) {
      // Comparing the whole message also proves that no part of the connection string is in it.
      EXPECT_EQ(failure.Message(),
                "The connection of data source 'Central' holds a password; passwords are never "
                "kept with a data source");
    }
  }
}

TEST(OdbcConnectionStringTest, ValuesAreBracedWhereTheyNeedIt) {
  EXPECT_EQ(ConnectionValue("alice"), "alice");
  EXPECT_EQ(ConnectionValue("a;b"), "{a;b}");
  // The inner '}' is doubled and the last one closes the value, so ForEachPair reads "a}b" back.
  EXPECT_EQ(ConnectionValue("a}b"), "{a}}b}");
  EXPECT_EQ(ConnectionValue(" padded"), "{ padded}");
}

TEST(OdbcConnectionStringTest, TheDataSourcesUserIsAdded) {
  DataSource dsn;
  dsn.Set("dsn", "Central Office");
  dsn.Set("user", "bob;x");
  // The space inside the DSN needs no braces, but the ';' in the user does: bare, it would end the
  // value at "bob".
  EXPECT_EQ(ConnectionStringOf(dsn), "DSN=Central Office;UID={bob;x}");
  DataSource connection;
  connection.Set("connection", "DRIVER={SQLite3};Database=x.db;");
  // With no user set, the string comes back unchanged, its last ';' included.
  EXPECT_EQ(ConnectionStringOf(connection), "DRIVER={SQLite3};Database=x.db;");
  EXPECT_EQ(UserIn("DRIVER={x};uid = carol;Database=y"), "carol");
  EXPECT_EQ(UserIn("DRIVER={x}"), "");
}

// A setting of the user's, in any case or inside a braced value, wins over
// the program's default.
TEST(OdbcConnectionStringTest, ADefaultIsAddedOnlyWhereTheConnectionSetsNone) {
  struct Case {
    const char* connection;
    const char* with_default;
  };
  // "LockTimeout" shows that whole keys are compared: it merely ends in the wanted name, so the
  // default is still added. The first two cases give the same result with and without a closing
  // ';'.
  const Case cases[] = {
      {"DRIVER={SQLite3};Database=/x.db", "DRIVER={SQLite3};Database=/x.db;Timeout=1500"},
      {"DRIVER={SQLite3};Database=/x.db;", "DRIVER={SQLite3};Database=/x.db;Timeout=1500"},
      {"", "Timeout=1500"},
      {"DRIVER={SQLite3};timeout = 500;Database=/x.db",
       "DRIVER={SQLite3};timeout = 500;Database=/x.db"},
      {"DRIVER={x};Options={Timeout=20}", "DRIVER={x};Options={Timeout=20}"},
      {"DRIVER={x};LockTimeout=5", "DRIVER={x};LockTimeout=5;Timeout=1500"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithDefault(c.connection, "Timeout", "1500"), c.with_default) << c.connection;
  }
  // The value comes back without its braces and with its inner spaces kept.
  EXPECT_EQ(ValueIn("DSN=central;driver = {SQLite3 ODBC Driver}", "DRIVER"), "SQLite3 ODBC Driver");
  EXPECT_EQ(ValueIn("DSN=central", "DRIVER"), "");
}

}  // namespace
}  // namespace orvantis::odbc
