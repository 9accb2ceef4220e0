// SPDX-License-Identifier: MIT
// What a failed connection's verbose message tells: whether to try again, and
// what a person reads. The messages are libpq's, with servers' texts in the
// languages that they were seen in.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "store/postgresql/postgresql_dial.h"
#include "store/postgresql/postgresql_result.h"
#include "store/server/verbose_message.h"

namespace orvantis::postgresql {
namespace {

// The wording is German, so only the SQLSTATE can identify the refusal. The LOCATION line is what
// verbose errors add, and the last test expects it to be removed.
constexpr const char* kGermanFull =
    "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  53300: die verbleibenden "
    "Verbindungen sind für Rollen mit dem Attribut SUPERUSER reserviert\n"
    "LOCATION:  InitPostgres, postinit.c:926\n";
// The same 53300 as above for a different limit, a role's own.
constexpr const char* kRoleLimit =
    "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  53300: too many connections "
    "for role \"orvantis\"\nLOCATION:  InitializeSessionUserId, miscinit.c:758\n";
// Shares its code 08P01 with the next message but not its verdict, which holds RefusedForNow to
// reading the text as well.
constexpr const char* kPoolerFull =
    "connection to server at \"127.0.0.1\", port 6432 failed: FATAL:  08P01: no more connections "
    "allowed (max_client_conn)\n";
constexpr const char* kProtocolError =
    "connection to server at \"127.0.0.1\", port 6432 failed: FATAL:  08P01: invalid startup "
    "packet\n";
// A refusal with a code that no retry cures; joined to other messages below, it must decide the
// result alone.
constexpr const char* kWrongPassword =
    "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28P01: password "
    "authentication failed for user \"orvantis\"\nLOCATION:  auth_failed, auth.c:326\n";
constexpr const char* kStartingUp =
    "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  57P03: das "
    "Datenbanksystem startet\nLOCATION:  ProcessStartupPacket, postmaster.c:2379\n";
// No server spoke, so there is no SQLSTATE, only the system's error text.
constexpr const char* kRefused =
    "connection to server at \"127.0.0.1\", port 5432 failed: Connection refused\n"
    "\tIs the server running on that host and accepting TCP/IP connections?\n";
// This and the next two messages differ in the system's error: a missing socket and a full queue
// pass, a denied permission does not.
constexpr const char* kNoSocket =
    "connection to server on socket \"/run/orvantis/.s.PGSQL.5432\" failed: No such file or "
    "directory\n\tIs the server running locally and accepting connections on that socket?\n";
constexpr const char* kFullQueue =
    "connection to server on socket \"/run/orvantis/.s.PGSQL.5432\" failed: Resource "
    "temporarily unavailable\n\tIs the server running locally and accepting connections on that "
    "socket?\n";
constexpr const char* kSocketNotAllowed =
    "connection to server on socket \"/run/orvantis/.s.PGSQL.5432\" failed: Permission denied\n"
    "\tIs the server running locally and accepting connections on that socket?\n";
// The name lookup fails before any connection starts, so the usual "connection to server" opening
// is missing.
constexpr const char* kUnknownHost =
    "could not translate host name \"db.invalid\" to address: Name or service not known\n";
// Carries neither a code nor an absent server's error; its row passes only because `answered` is
// true.
constexpr const char* kClosed =
    "connection to server at \"127.0.0.1\", port 5000 failed: server closed the connection "
    "unexpectedly\n\tThis probably means the server terminated abnormally\n"
    "\tbefore or while processing the request.\n";

// Feeds RefusedForNow fixed messages, with no connection made, so `answered` is set by hand as
// Dial would report it. Joined messages stand for a host list, whose parts Dial appends in order.
TEST(PostgresqlDialTest, TellsARefusalForNowByItsCodeInEveryHostsPart) {
  const struct {
    const char* name;
    std::string message;
    bool answered;
    bool for_now;
  } cases[] = {
      {"a full server in German", kGermanFull, true, true},
      {"a role at its connection limit", kRoleLimit, true, true},
      {"a full pgbouncer", kPoolerFull, true, true},
      {"a protocol error, with the same code as a full pgbouncer", kProtocolError, true, false},
      {"a starting server", kStartingUp, true, true},
      {"a wrong password", kWrongPassword, true, false},
      {"a full server, then a wrong password on the next host",
       std::string(kGermanFull) + kWrongPassword, true, false},
      {"a refused connection", kRefused, false, true},
      {"a socket not made yet", kNoSocket, false, true},
      {"a socket's full queue", kFullQueue, false, true},
      {"a socket that the user may not open", kSocketNotAllowed, false, false},
      {"a host name that does not resolve", kUnknownHost, false, false},
      {"a refused host, then a wrong password on the next", std::string(kRefused) + kWrongPassword,
       true, false},
      {"a host name that does not resolve, then a refused host",
       std::string(kUnknownHost) + kRefused, false, true},
      {"a proxy that accepted and closed the connection", kClosed, true, true},
      {"one host refused, the next was full", std::string(kRefused) + kRoleLimit, true, true},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's name
  // tells which one failed.
  for (const auto& c : cases) {
    EXPECT_EQ(RefusedForNow(c.message, c.answered), c.for_now) << c.name;
  }
}

// The process's locale for the length of a test; libpq writes the system's
// texts in it.
class ProcessLocale {
 public:
  // With null, setlocale only reports the current locale. Its result may be overwritten by the
  // next call, so it is copied into `saved_` before the body changes the locale.
  explicit ProcessLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    // Null means that the system lacks the locale; the process then keeps the one it had.
    set_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  // Runs on a skip or a failed check too, so later tests do not inherit the locale.
  ~ProcessLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  // A copy would restore the locale a second time, at the end of its own life.
  ProcessLocale(const ProcessLocale&) = delete;
  ProcessLocale& operator=(const ProcessLocale&) = delete;
  bool set() const { return set_; }

 private:
  std::string saved_;
  bool set_ = false;
};

// Where the program runs in German, libpq words the whole failure in German,
// the system's part too; a server that is not there yet is still told.
TEST(PostgresqlDialTest, TellsAServerNotThereYetInTheLanguageOfTheLocale) {
  ProcessLocale german("de_DE.UTF-8");
  // The locale must be installed on the machine, so its absence skips the test instead of failing
  // it.
  if (!german.set()) GTEST_SKIP() << "no locale de_DE.UTF-8";
  const struct {
    const char* name;
    const char* message;
    bool for_now;
  } cases[] = {
      {"a socket not made yet",
       "Verbindung zum Server auf Socket »/run/orvantis/.s.PGSQL.5432« fehlgeschlagen: "
       "Datei oder Verzeichnis nicht gefunden\n\tLäuft der Server lokal und akzeptiert er "
       "Verbindungen auf diesem Socket?\n",
       true},
      {"a socket's full queue",
       "Verbindung zum Server auf Socket »/run/orvantis/.s.PGSQL.5432« fehlgeschlagen: "
       "Die Ressource ist zur Zeit nicht verfügbar\n",
       true},
      {"a socket that the user may not open",
       "Verbindung zum Server auf Socket »/run/orvantis/.s.PGSQL.5432« fehlgeschlagen: "
       "Keine Berechtigung\n",
       false},
  };
  // No message here has an SQLSTATE and `answered` is false, so the verdict comes from
  // SaysServerAbsent alone.
  for (const auto& c : cases) EXPECT_EQ(RefusedForNow(c.message, false), c.for_now) << c.name;
}

TEST(PostgresqlDialTest, ShowsTheServersTextWithoutCodesOrSourcePlaces) {
  // The refused part has no code and stays whole. From the German part go "53300: " and the
  // LOCATION line, while "FATAL:" and its two spaces stay.
  EXPECT_EQ(WithoutCodes(std::string(kRefused) + kGermanFull),
            std::string(kRefused) +
                "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  die "
                "verbleibenden Verbindungen sind für Rollen mit dem Attribut SUPERUSER "
                "reserviert\n");
  // Text of the server's own that looks like a code, or names a C file, stays.
  const std::string plain = "FATAL:  database \"x, y.c:12\" does not exist: ABCDE: no\n";
  // "ABCDE:" has the five characters of an SQLSTATE but does not directly follow the severity, and
  // "y.c:12" is not on a LOCATION line.
  EXPECT_EQ(WithoutCodes(plain), plain);
}

}  // namespace
}  // namespace orvantis::postgresql
