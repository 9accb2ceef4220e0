// SPDX-License-Identifier: MIT
// The signs that the ODBC engine acts on, in the diagnostics that the tested
// drivers give: PostgreSQL's codes through psqlODBC, MariaDB's and SQL
// Server's numbers under broad SQLSTATEs, and texts where a driver gives
// nothing else.
#include <gtest/gtest.h>

#include <ostream>

#include "store/odbc/odbc_diagnostics.h"

namespace orvantis::odbc {
namespace {

// Runs the diagnostic predicates over a table of single driver records and checks whether each one
// recognises the record. A SignCase pairs a predicate with a record and the expected answer, and
// one parameterized test body serves the whole table. No driver, server or connection is involved:
// the records are written out by hand, so the cases check only how SQLSTATE, error number and
// message text are mapped to a meaning. Refusals that must not match stand beside those that must,
// since a sign that is too broad would otherwise go unnoticed.
struct SignCase {
  // Names the case in test output only; it takes no part in the check, so two cases may share a
  // text.
  const char* what;
  // The predicate under test. The predicates share this signature, which lets one table cover them
  // all.
  bool (*sign)(const std::vector<Diagnostic>&);
  Diagnostic diagnostic;
  // False marks a near miss: 23000 with 1048 shares its SQLSTATE with a duplicate key, but no sign
  // lists that number, so it is not a write conflict.
  bool shown;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SignCase. Without it, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const SignCase& c, std::ostream* os) { *os << c.what; }

// Needs no shared state: the parameter carries everything a case uses.
class OdbcSignTest : public testing::TestWithParam<SignCase> {};

TEST_P(OdbcSignTest, TellsTheMeaning) {
  // The inner braces build a vector of one record, so the answer rests on that record alone and no
  // second one can supply the meaning.
  EXPECT_EQ(GetParam().sign({GetParam().diagnostic}), GetParam().shown) << GetParam().what;
}

// No name generator is given, so cases are numbered by position from 0:
// Drivers/OdbcSignTest.TellsTheMeaning/2 is the refused NULL, and a case inserted earlier shifts
// the later numbers. For MariaDB's 2002 and 2003 the number at the message's end decides: (115),
// (111), (2) and (11) count as an absent server, (13) does not. Under 1045 a trailing (111)
// changes nothing, because the error number is checked before the message is read. The wrong
// password appears under two predicates, to show that it is a refused login but not one refused
// only for now.
INSTANTIATE_TEST_SUITE_P(
    Drivers, OdbcSignTest,
    testing::Values(
        SignCase{
            "serialization failure", IsWriteConflict, {"40001", 7, "could not serialize"}, true},
        SignCase{
            "MariaDB duplicate key", IsWriteConflict, {"23000", 1062, "Duplicate entry"}, true},
        SignCase{"MariaDB NULL refused", IsWriteConflict, {"23000", 1048, "cannot be null"}, false},
        SignCase{"MariaDB lock wait", IsLockWaitEnded, {"HY000", 1205, "Lock wait timeout"}, true},
        SignCase{"PostgreSQL lock timeout", IsLockWaitEnded, {"55P03", 7, "lock timeout"}, true},
        SignCase{
            "MariaDB read-only server", IsReadOnlyRefusal, {"HY000", 1290, "--read-only"}, true},
        SignCase{"no INSERT privilege", IsReadOnlyRefusal, {"42501", 7, "permission denied"}, true},
        SignCase{"psqlODBC lost connection",
                 IsSessionLost,
                 {"HY000", 26, "server closed the connection unexpectedly"},
                 true},
        SignCase{"MariaDB lost connection during a query",
                 IsSessionLost,
                 {"08S01", 2013, "Lost connection to server during query"},
                 true},
        SignCase{"MariaDB server gone away",
                 IsSessionLost,
                 {"HY000", 2006, "Server has gone away"},
                 true},
        SignCase{"psqlODBC no connection",
                 IsSessionLost,
                 {"HY000", 35, "no connection to the server"},
                 true},
        SignCase{"psqlODBC receive failure",
                 IsSessionLost,
                 {"HY000", 35, "could not receive data from server: Connection reset by peer"},
                 true},
        SignCase{"MariaDB lock wait is not a lost session",
                 IsSessionLost,
                 {"HY000", 1205, "Lock wait timeout exceeded"},
                 false},
        SignCase{"server shut down", IsSessionLost, {"57P01", 7, "terminating connection"}, true},
        SignCase{"psqlODBC full server",
                 IsLoginRefusedForNow,
                 {"08001", 101, "FATAL:  sorry, too many clients already"},
                 true},
        SignCase{"MariaDB too many connections",
                 IsLoginRefusedForNow,
                 {"08004", 1040, "Too many connections"},
                 true},
        SignCase{"MariaDB user at max_user_connections",
                 IsLoginRefusedForNow,
                 {"42000", 1203, "User orvantis already has more than 'max_user_connections'"},
                 true},
        SignCase{"MariaDB user past a resource limit",
                 IsLoginRefusedForNow,
                 {"42000", 1226, "User 'orvantis' has exceeded the 'max_connections_per_hour'"},
                 true},
        SignCase{"MariaDB syntax error under 42000",
                 IsLoginRefusedForNow,
                 {"42000", 1064, "You have an error in your SQL syntax"},
                 false},
        SignCase{"MariaDB connection lost at the handshake",
                 IsLoginRefusedForNow,
                 {"HY000", 2013, "Lost connection to server at 'handshake'"},
                 true},
        SignCase{"psqlODBC connection closed at the login",
                 IsLoginRefusedForNow,
                 {"08001", 101, "server closed the connection unexpectedly"},
                 true},
        SignCase{"psqlODBC refused connection",
                 IsLoginRefusedForNow,
                 {"08001", 101,
                  "connection to server at \"127.0.0.1\", port 5432 failed: Connection refused\n"
                  "\tIs the server running on that host and accepting TCP/IP connections?\n"},
                 true},
        SignCase{"psqlODBC socket not made yet",
                 IsLoginRefusedForNow,
                 {"08001", 101,
                  "connection to server on socket \"/run/x/.s.PGSQL.5432\" failed: No such file "
                  "or directory\n"},
                 true},
        SignCase{"psqlODBC unknown host",
                 IsLoginRefusedForNow,
                 {"08001", 101,
                  "could not translate host name \"db.invalid\" to address: Name or service not "
                  "known\n"},
                 false},
        SignCase{"MariaDB refused connection",
                 IsLoginRefusedForNow,
                 {"HY000", 2002, "[ma-3.1.15]Can't connect to server on '127.0.0.1' (115)"},
                 true},
        SignCase{"MariaDB refused connection, with the socket's error",
                 IsLoginRefusedForNow,
                 {"HY000", 2003, "Can't connect to MySQL server on '127.0.0.1' (111)"},
                 true},
        SignCase{"MariaDB socket not made yet",
                 IsLoginRefusedForNow,
                 {"HY000", 2002, "Can't connect to local server through socket '/run/m.sock' (2)"},
                 true},
        SignCase{"MariaDB socket's full queue",
                 IsLoginRefusedForNow,
                 {"HY000", 2002, "Can't connect to local server through socket '/run/m.sock' (11)"},
                 true},
        SignCase{"MariaDB socket that the user may not open",
                 IsLoginRefusedForNow,
                 {"HY000", 2002, "Can't connect to local server through socket '/run/m.sock' (13)"},
                 false},
        SignCase{"MariaDB unknown host",
                 IsLoginRefusedForNow,
                 {"HY000", 2005, "Unknown server host 'db.invalid' (-2)"},
                 false},
        SignCase{"MariaDB access denied, with a number in the user's name",
                 IsLoginRefusedForNow,
                 {"28000", 1045, "Access denied for user 'u'@'h' (using password: YES) (111)"},
                 false},
        SignCase{"psqlODBC wrong password",
                 IsLoginRefusedForNow,
                 {"08001", 101, "password authentication failed for user"},
                 false},
        SignCase{"psqlODBC wrong password",
                 IsLoginRefused,
                 {"08001", 101, "password authentication failed for user"},
                 true},
        SignCase{"MariaDB access denied", IsLoginRefused, {"28000", 1045, "Access denied"}, true},
        SignCase{"unknown host",
                 IsLoginRefused,
                 {"08001", 101, "could not translate host name"},
                 false}));

}  // namespace
}  // namespace orvantis::odbc
