// SPDX-License-Identifier: MIT
// The rules that both server engines share and that need no server: the
// table's name on a server, the servers' texts as shown, the deadline's
// arithmetic, what PostgreSQL's codes mean, and what a commit's answer on
// the standbys confirms.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "store/guid_table.h"
#include "store/server/confirmation.h"
#include "store/server/postgresql_states.h"
#include "store/server/run_deadline.h"
#include "store/server/server_text.h"
#include "store/server/verbose_message.h"

namespace orvantis {
namespace {

using std::chrono::milliseconds;

// Checks pure functions on fixed inputs, without a connection. Most groups share one pattern: a
// struct holds the input and the expected result, a PrintTo overload describes the case in a
// failure report, and a list of rows feeds one TEST_P body, so that a new case is usually one more
// row. Each PrintTo must stay in the namespace of its struct, because GoogleTest finds it by
// argument-dependent lookup. The extraction of codes from a message is a single plain TEST
// instead.
struct StemCase {
  const char* name;
  const char* table;
};

void PrintTo(const StemCase& c, std::ostream* os) { *os << c.name; }

class TableStemTest : public testing::TestWithParam<StemCase> {};

// One rule for a file's table and a server's: up to the last dot.
TEST_P(TableStemTest, CutsAtTheLastDot) {
  EXPECT_EQ(TableStem(GetParam().name), GetParam().table);
  EXPECT_EQ(ServerTableName(GetParam().name), GetParam().table);
}

// The dot of ".db" comes first, and cutting there would leave no name, so the name stays whole.
// "scid." loses its bare dot, and the letters keep their case.
INSTANTIATE_TEST_SUITE_P(Names, TableStemTest,
                         testing::Values(StemCase{"scid.db", "scid"}, StemCase{"SCID.DB", "SCID"},
                                         StemCase{"a.b.db", "a.b"}, StemCase{"scid", "scid"},
                                         StemCase{".db", ".db"}, StemCase{"scid.", "scid"}));

struct TextCase {
  // The function under test is part of the row, so that both ways of stripping share one test
  // body.
  std::string (*strip)(std::string);
  const char* text;
  const char* shown;
};

// PrintToString quotes the text and escapes its line breaks, which keeps a case such as
// "refused\r\n\n" on one line of the report.
void PrintTo(const TextCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class ServerTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ServerTextTest, StripsOnlyTheEnd) {
  EXPECT_EQ(GetParam().strip(GetParam().text), GetParam().shown);
}

// Inner characters must survive: the break in "one\ntwo" and the stop in "a. b" have text after
// them. The empty text checks that nothing is taken from a string that has no last character.
INSTANTIATE_TEST_SUITE_P(
    Texts, ServerTextTest,
    testing::Values(TextCase{WithoutTrailingLineBreaks, "refused\r\n\n", "refused"},
                    TextCase{WithoutTrailingLineBreaks, "one\ntwo\n", "one\ntwo"},
                    TextCase{WithoutTrailingLineBreaks, "", ""},
                    TextCase{WithoutFullStops, "might not have been replicated..",
                             "might not have been replicated"},
                    TextCase{WithoutFullStops, "a. b", "a. b"}));

struct LockWaitCase {
  milliseconds left;
  milliseconds limit;
  milliseconds wait;
};

void PrintTo(const LockWaitCase& c, std::ostream* os) {
  *os << c.left.count() << " ms of " << c.limit.count() << " ms left";
}

class LockWaitTest : public testing::TestWithParam<LockWaitCase> {};

// The lock wait leaves a fifth of the deadline (at most 2 s) for the cancel,
// and never reaches 0, which PostgreSQL takes as no limit.
TEST_P(LockWaitTest, LeavesTheReserve) {
  EXPECT_EQ(LockWait(GetParam().left, GetParam().limit), GetParam().wait);
}

// With 60000 of 60000 left, a fifth is 12000, cut to 2000, which gives 58000; with 5000 of 5000
// the fifth, 1000, is under the cap. With 3000 left of 60000 the reserve is still 2000, because it
// follows the limit and not the time left. The last two rows would come to -50 and -200, and both
// are raised to 1.
INSTANTIATE_TEST_SUITE_P(
    Deadlines, LockWaitTest,
    testing::Values(LockWaitCase{milliseconds(60000), milliseconds(60000), milliseconds(58000)},
                    LockWaitCase{milliseconds(5000), milliseconds(5000), milliseconds(4000)},
                    LockWaitCase{milliseconds(3000), milliseconds(60000), milliseconds(1000)},
                    LockWaitCase{milliseconds(150), milliseconds(1000), milliseconds(1)},
                    LockWaitCase{milliseconds(0), milliseconds(1000), milliseconds(1)}));

// A code counts only right after a colon and two spaces. "LOCATION:  " has that ending, but no
// colon stands five characters after it, and the same holds for "database" in the last line.
// "ABCDE: " there has a code's shape but follows a single space, so it must not be found.
TEST(VerboseMessageTest, FindsOneCodePerRefusingServer) {
  const std::string message =
      "connection to server at \"a\", port 5432 failed: FATAL:  57P03: das Datenbanksystem "
      "startet\nLOCATION:  ProcessStartupPacket, postmaster.c:2379\n"
      "connection to server at \"b\", port 5432 failed: FATAL:  53300: sorry, too many clients "
      "already\n"
      "FATAL:  database \"x\" does not exist: ABCDE: no\n";
  EXPECT_EQ(SqlStatesIn(message), (std::vector<std::string>{"57P03", "53300"}));
}

struct MeaningCase {
  const char* state;
  // Passed along with the code because the code alone does not settle the meaning: the two 08P01
  // rows differ only in this text.
  const char* message;
  FailureMeaning meaning;
};

void PrintTo(const MeaningCase& c, std::ostream* os) { *os << c.state << " " << c.message; }

class PostgresqlMeaningTest : public testing::TestWithParam<MeaningCase> {};

TEST_P(PostgresqlMeaningTest, MapsTheCode) {
  EXPECT_EQ(PostgresqlMeaning(GetParam().state, GetParam().message), GetParam().meaning);
}

INSTANTIATE_TEST_SUITE_P(
    States, PostgresqlMeaningTest,
    testing::Values(
        MeaningCase{"40001", "could not serialize access", FailureMeaning::kWriteConflict},
        MeaningCase{"23505", "duplicate key value", FailureMeaning::kWriteConflict},
        MeaningCase{"55P03", "canceling statement due to lock timeout",
                    FailureMeaning::kLockWaitEnded},
        MeaningCase{"25006", "cannot execute INSERT in a read-only transaction",
                    FailureMeaning::kReadOnly},
        MeaningCase{"57P01", "terminating connection due to administrator command",
                    FailureMeaning::kServerNotReady},
        // pgbouncer's refusal for now shares its code with real protocol errors.
        MeaningCase{"08P01", "no more connections allowed (max_client_conn)",
                    FailureMeaning::kServerFull},
        MeaningCase{"08P01", "invalid startup packet", FailureMeaning::kOther},
        MeaningCase{"42P01", "relation \"scid\" does not exist", FailureMeaning::kUndefinedTable},
        MeaningCase{"XX000", "internal error", FailureMeaning::kOther}));

struct StandbysCase {
  // Also becomes the test's name, through the function at the end of the list, so it must be
  // unique there and hold no spaces or punctuation.
  const char* name;
  StandbysAfterCommit answer;
  // A fragment of the expected reason, so that the wording around it can change without breaking
  // the row.
  const char* why;  // "" when the commit is confirmed
};

void PrintTo(const StandbysCase& c, std::ostream* os) { *os << c.name; }

class StandbysAfterCommitTest : public testing::TestWithParam<StandbysCase> {};

TEST_P(StandbysAfterCommitTest, ConfirmsOnlyWhatAStandbyHas) {
  std::string why = UnconfirmedBecause(GetParam().answer, kStoredRecord);
  // The empty case needs its own branch: find("") succeeds in any string, so the search below
  // would accept a reason where none is expected.
  if (*GetParam().why == '\0') {
    EXPECT_EQ(why, "");
  } else {
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
  }
}

StandbysAfterCommit Answer(bool named, bool may_read, std::optional<std::string> flush,
                           std::string mark, bool in_recovery = false) {
  // Designated initializers must follow the order in which the struct declares its fields;
  // reordering the fields there stops this from compiling.
  return {.in_recovery = in_recovery,
          .still_named = named,
          .may_read_positions = may_read,
          .synchronous_flush = std::move(flush),
          .before_commit = std::move(mark)};
}

// A flush position equal to the mark is enough. In "10/0" against "F/FFFFFFFF" the high halves are
// 16 and 15, although as text "1" sorts before "F". A missing position counts against the commit
// only when the role may read positions and there is a mark to compare. Emptied names leave it
// unconfirmed even with a flush past the mark, while a server in recovery gives no reason at all.
INSTANTIATE_TEST_SUITE_P(
    Answers, StandbysAfterCommitTest,
    testing::Values(
        StandbysCase{"NamedAndFlushedPast", Answer(true, true, "1/A0", "1/9F"), ""},
        StandbysCase{"FlushedExactlyToTheMark", Answer(true, true, "1/A0", "1/A0"), ""},
        // The halves compare as numbers, not as text.
        StandbysCase{"HighHalfDecides", Answer(true, true, "10/0", "F/FFFFFFFF"), ""},
        StandbysCase{"FlushBehindTheMark", Answer(true, true, "F/FFFFFFFF", "10/0"),
                     "none has flushed it"},
        StandbysCase{"NoSynchronousStandbyStreams", Answer(true, true, std::nullopt, "1/A0"),
                     "none is streaming"},
        StandbysCase{"UnreadablePosition", Answer(true, true, "garbage", "1/A0"),
                     "none has flushed it"},
        StandbysCase{"PositionsHiddenFromTheRole", Answer(true, false, std::nullopt, "1/A0"), ""},
        StandbysCase{"NoMarkToCompare", Answer(true, true, std::nullopt, ""), ""},
        StandbysCase{"NamesEmptied", Answer(false, true, "1/A0", "1/9F"),
                     "the primary server names none"},
        StandbysCase{"NamesEmptiedPositionsHidden", Answer(false, false, std::nullopt, ""),
                     "the primary server names none"},
        StandbysCase{"AStandbyWritesNothing", Answer(false, false, std::nullopt, "", true), ""}),
    [](const testing::TestParamInfo<StandbysCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvantis
