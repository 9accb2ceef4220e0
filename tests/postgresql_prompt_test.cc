// SPDX-License-Identifier: MIT
// The login prompt of a server data source, answered by a user at a terminal:
// shown once, on the terminal only, with the data source's and the user's
// names; the password never echoed; a cancel or an empty answer refuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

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

constexpr std::size_t kColumns = 80;
constexpr const char* kWaiting = "Waiting for the database server: ";

// The rows of the screen that hold a waiting line.
std::size_t RowsWaiting(std::string_view output) {
  std::vector<std::string> rows = ScreenRows(output, kColumns);
  return static_cast<std::size_t>(std::count_if(
      rows.begin(), rows.end(),
      [](const std::string& row) { return row.find("Waiting for") != std::string::npos; }));
}

// A run that waits more than a second for its server says so on standard
// error while that is a terminal, and takes the line back before the dialogue
// goes on; standard output keeps the dialogue alone (with --print, nothing),
// and a standard error that is no terminal gets no such line. The refusal is
// longer than the terminal is wide: the line is cut to fit, and no redraw
// leaves a row of an earlier one behind.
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
    tty.SetWindowSize(24, kColumns);
    RunOptions options = sandbox.GuidRun("n\nn\n\n");
    if (c.print) {
      options.argv.push_back("--print");
      options.in = Stream{Stream::kClosed, "", ""};
    }
    if (c.error_on_terminal) options.err = Stream{Stream::kFile, "", ttyname(tty.slave())};
    RunResult run = RunProgram(options);
    const std::string screen = c.error_on_terminal ? tty.Output() : run.err;
    const std::string line = std::string(kWaiting) + "connection to server at \"127.0.0.1\"";
    std::size_t shown = screen.find(line);
    EXPECT_EQ(shown != std::string::npos, c.error_on_terminal) << screen;
    if (shown != std::string::npos) {
      std::size_t line_end = screen.find('\r', shown);
      ASSERT_NE(line_end, std::string::npos) << screen;
      EXPECT_EQ(line_end - shown, kColumns - 1) << "not cut to the width: " << screen;
      // At every draw, the screen holds one waiting line at most; at the end,
      // none.
      std::size_t draws = 0;
      for (std::size_t at = screen.find('\r'); at != std::string::npos;
           at = screen.find('\r', at + 1)) {
        EXPECT_LE(RowsWaiting(screen.substr(0, at)), 1u) << screen.substr(0, at);
        ++draws;
      }
      EXPECT_GE(draws, 2u) << "never redrawn: " << screen;
      EXPECT_EQ(RowsWaiting(screen), 0u) << "not taken back: " << screen;
    }
    EXPECT_EQ(run.out.find("Waiting"), std::string::npos) << run.out;
    if (c.print) {
      EXPECT_EQ(run.out, "");
      // A failure that waiting might cure.
      EXPECT_EQ(run.exit_code, 4);
      if (!c.error_on_terminal) {
        EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
      }
    } else {
      EXPECT_NE(run.out.find(refusal), std::string::npos) << run.out;
    }
  }
}

}  // namespace
}  // namespace orvantis::test
