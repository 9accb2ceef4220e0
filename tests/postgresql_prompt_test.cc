// SPDX-License-Identifier: MIT
// The login prompt of a server data source, answered by a user at a terminal:
// shown once, on the terminal only, with the data source's and the user's
// names; the password never echoed; a cancel or an empty answer refuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "postgresql_server.h"
#include "pseudo_terminal.h"

namespace orvantis::test {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(PostgresqlPromptTest, TheLoginPromptIsAnsweredOnTheTerminal) {
  TestDatabase db;
  db.Execute(
      "CREATE TABLE scid (\"Data\" bytea); INSERT INTO scid VALUES "
      "('\\x000102030405060708090a0b0c0d0e0f'::bytea)");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  const std::string port = Server().port;
  struct Case {
    const char* name;
    std::string typed;
    std::string shown;
  };
  const Case cases[] = {
      {"right password", std::string(kUserPassword) + "\r", NoNoDialogue(kCountingText)},
      {"cancelled", "\x1b",
       "Cannot connect to database 'Orvantis'.\n\n" + std::string(kClosingPrompt)},
      {"empty answer", "\r",
       "Cannot connect to database 'Orvantis'.\n\n" + std::string(kClosingPrompt)},
      {"wrong password", "not-the-password\r",
       "connection to server at \"127.0.0.1\", port " + port +
           " failed: FATAL:  password authentication failed for user \"orvantis\".\n\n" +
           kClosingPrompt},
  };
  for (const Case& c : cases) {
    Sandbox sandbox;
    UseServer(sandbox, db.TcpConnection(), kUser, "");  // no ~/.pgpass: the server must ask
    PseudoTerminal tty;
    termios settings = tty.Settings();
    RunOptions options = sandbox.GuidRun("n\nn\n\n");
    tty.Attach(&options);
    Child child(options);
    ASSERT_TRUE(tty.WaitFor("Password: ")) << c.name << ": " << tty.Output();
    tty.Send(c.typed);
    RunResult run = child.Wait();
    const std::string& screen = tty.Output();
    EXPECT_NE(screen.find("Orvantis"), std::string::npos) << c.name << ": " << screen;
    EXPECT_NE(screen.find("User name: orvantis"), std::string::npos) << c.name << ": " << screen;
    EXPECT_EQ(Count(screen, "Password: "), 1u) << c.name << ": asked more than once";
    EXPECT_EQ(screen.find(kUserPassword), std::string::npos) << c.name << ": echoed";
    EXPECT_EQ(screen.find("not-the-password"), std::string::npos) << c.name << ": echoed";
    EXPECT_EQ(run.out, c.shown) << c.name;
    EXPECT_EQ(run.out.find(kUserPassword), std::string::npos) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_TRUE(SameSettings(settings, tty.Settings())) << c.name;
  }
}

// The administrator's tool asks as the program does, on the terminal, and
// without one counts the prompt as refused.
TEST(PostgresqlPromptTest, TheDataSourceToolAsksForTheLoginPassword) {
  TestDatabase db;
  db.Execute(std::string("GRANT CREATE ON SCHEMA public TO ") + kUser);
  Sandbox sandbox;
  UseServer(sandbox, db.TcpConnection(), kUser, "");  // no ~/.pgpass: the server must ask

  RunResult refused = sandbox.RunDataSourceTool({"create-table", "Orvantis"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "orvantis-datasource: Cannot connect to database 'Orvantis'\n");

  PseudoTerminal tty;
  RunOptions options = sandbox.GuidRun("");
  options.argv = {BinDir() + "/orvantis-datasource", "create-table", "Orvantis"};
  tty.Attach(&options);
  Child child(options);
  ASSERT_TRUE(tty.WaitFor("Password: ")) << tty.Output();
  tty.Send(std::string(kUserPassword) + "\r");
  RunResult run = child.Wait();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(tty.Output().find("User name: orvantis"), std::string::npos) << tty.Output();
  EXPECT_EQ(tty.Output().find(kUserPassword), std::string::npos) << "echoed";
  EXPECT_EQ(db.Query("SELECT count(*) FROM scid"), "0\n");
}

// A run that waits more than a second for its server says so on standard
// error while that is a terminal, and takes the line back before the dialogue
// goes on; standard output keeps the dialogue alone (with --print, nothing),
// and a standard error that is no terminal gets no such line.
TEST(PostgresqlPromptTest, AWaitIsShownOnATerminalAndTakenBack) {
  TestDatabase db;
  db.Execute("CREATE TABLE scid (\"Data\" bytea)");
  db.Execute(std::string("GRANT SELECT, INSERT ON scid TO ") + kUser);
  // Full for every role but the superuser: a refusal that passes, for ever.
  db.Execute("ALTER DATABASE " + db.name() + " CONNECTION LIMIT 0");
  const std::string refusal = "FATAL:  too many connections for database \"" + db.name() + "\"";
  const struct {
    const char* name;
    bool print;
    bool error_on_terminal;
  } cases[] = {
      {"dialogue, standard error a terminal", false, true},
      {"--print, standard error a terminal", true, true},
      {"--print, standard error a pipe", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    UseServer(sandbox, db.TcpConnection(), kUser, kUserPassword, "deadline = 2.5\n");
    PseudoTerminal tty;
    RunOptions options = sandbox.GuidRun("n\nn\n\n");
    if (c.print) {
      options.argv.push_back("--print");
      options.in = Stream{Stream::kClosed, "", ""};
    }
    if (c.error_on_terminal) options.err = Stream{Stream::kFile, "", ttyname(tty.slave())};
    RunResult run = RunProgram(options);
    const std::string screen = c.error_on_terminal ? tty.Output() : run.err;
    std::size_t shown = screen.find("Waiting for the database server: connection to server at");
    EXPECT_EQ(shown != std::string::npos, c.error_on_terminal) << screen;
    if (shown != std::string::npos) {
      std::size_t line_end = screen.find('\r', shown);
      ASSERT_NE(line_end, std::string::npos) << screen;
      EXPECT_NE(screen.substr(shown, line_end - shown).find(refusal), std::string::npos) << screen;
      // Taken back: spaces over the whole line, then the start of the line.
      // Built piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about a
      // chain of operator+ here.
      std::string cleared = "\r";
      cleared.append(line_end - shown, ' ');
      cleared += '\r';
      EXPECT_EQ(screen.substr(line_end, cleared.size()), cleared) << screen;
    }
    EXPECT_EQ(run.out.find("Waiting"), std::string::npos) << run.out;
    if (c.print) {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.exit_code, 1);
    } else {
      EXPECT_NE(run.out.find(refusal), std::string::npos) << run.out;
    }
  }
}

}  // namespace
}  // namespace orvantis::test
