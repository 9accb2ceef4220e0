// SPDX-License-Identifier: MIT
#include "store/retry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "store/manual_clock.h"

namespace orvantis {
namespace {

using std::chrono::milliseconds;

// What the run told about its waits, in order.
class WaitsSeen : public TerminalPrompts {
 public:
  bool AskLoginPassword(std::string_view, std::string_view, Secret*) override { return false; }
  bool AskTablePassword(std::string_view, bool, Secret*) override { return false; }
  void ShowWait(std::string_view what) override { shown.emplace_back(what); }
  bool Tracing() const override { return tracing; }
  void Trace(std::string_view step) override { traced.emplace_back(step); }
  std::vector<std::string> shown;
  bool tracing = false;
  std::vector<std::string> traced;  // also where the trace is off: a step formed for nothing
};

TEST(BackoffTest, PausesWithFullJitterUnderACapThatDoublesTo2Seconds) {
  const std::vector<long long> caps = {50, 100, 200, 400, 800, 1600, 2000, 2000, 2000};
  std::vector<long long> shortest(caps.size(), 1'000'000), longest(caps.size(), 0);
  for (unsigned run = 1; run <= 400; ++run) {
    ManualClock clock;
    Deadline deadline(std::chrono::hours(1), clock);
    // Seeds spread over their range, as the random device's are: neighbouring
    // seeds draw neighbouring first pauses.
    Backoff backoff(deadline, run * 2654435761u);
    for (std::size_t i = 0; i < caps.size(); ++i) ASSERT_TRUE(backoff.Pause());
    for (std::size_t i = 0; i < caps.size(); ++i) {
      long long pause = clock.pauses()[i].count();
      ASSERT_GE(pause, 1) << "pause " << i;
      ASSERT_LE(pause, caps[i]) << "pause " << i;
      shortest[i] = std::min(shortest[i], pause);
      longest[i] = std::max(longest[i], pause);
    }
  }
  // Full jitter: the pauses spread from next to nothing up to the cap.
  for (std::size_t i = 0; i < caps.size(); ++i) {
    EXPECT_LE(shortest[i], caps[i] / 10) << "pause " << i;
    EXPECT_GE(longest[i], caps[i] * 9 / 10) << "pause " << i;
  }
}

TEST(BackoffTest, RunsDifferWhereTheirSeedsDo) {
  auto pauses = [](unsigned seed) {
    ManualClock clock;
    Deadline deadline(std::chrono::hours(1), clock);
    Backoff backoff(deadline, seed);
    for (int i = 0; i < 8; ++i) backoff.Pause();
    return clock.pauses();
  };
  EXPECT_EQ(pauses(7), pauses(7));
  EXPECT_NE(pauses(7), pauses(8));
}

TEST(BackoffTest, APauseEndsAtTheDeadlineAndThenThereIsNoOther) {
  ManualClock clock;
  Deadline deadline(milliseconds(120), clock);
  Backoff backoff(deadline, 1);
  int pauses = 0;
  while (backoff.Pause()) ++pauses;
  EXPECT_EQ(clock.Elapsed(), milliseconds(120)) << "the last pause ends at the deadline";
  EXPECT_LE(pauses, 3);
  const std::size_t slept = clock.pauses().size();
  EXPECT_FALSE(backoff.Pause());
  EXPECT_EQ(clock.pauses().size(), slept) << "a pause past the deadline slept";
}

TEST(TryUntilDeadlineTest, TriesAPassingFailureAgainUntilTheAttemptReturns) {
  ManualClock clock;
  Deadline deadline(milliseconds(10'000), clock);
  int attempts = 0, rollbacks = 0;
  int result = TryUntilDeadline(
      deadline,
      [&] {
        if (++attempts < 4) throw PassingFailure("The server is starting up");
        return 42;
      },
      [&] { ++rollbacks; });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(attempts, 4);
  EXPECT_EQ(rollbacks, 3);
  EXPECT_EQ(clock.pauses().size(), 3u);
  EXPECT_LE(clock.Elapsed(), milliseconds(50 + 100 + 200));
}

TEST(TryUntilDeadlineTest, EndsAtOnceOnAFailureThatDoesNotPass) {
  ManualClock clock;
  Deadline deadline(milliseconds(10'000), clock);
  int attempts = 0, rollbacks = 0;
  auto attempt = [&]() -> int {
    ++attempts;
    throw EDBEngineError("password authentication failed");
  };
  try {
    TryUntilDeadline(deadline, attempt, [&] { ++rollbacks; });
    FAIL() << "no failure";
  } catch (const EDBEngineError& failure) {
    EXPECT_EQ(failure.Message(), "password authentication failed");
  }
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(rollbacks, 0);
  EXPECT_TRUE(clock.pauses().empty());
}

TEST(TryUntilDeadlineTest, WaitsItsWholeTimeAndReportsThePassingFailureAsAnOrdinaryOne) {
  ManualClock clock;
  Deadline deadline(milliseconds(3'000), clock);
  int attempts = 0;
  auto attempt = [&]() -> int {
    ++attempts;
    clock.Advance(milliseconds(7));  // an attempt takes time too
    throw PassingFailure("sorry, too many clients already");
  };
  try {
    TryUntilDeadline(
        deadline, attempt, [] {}, "the database server to take the connection");
    FAIL() << "no failure";
  } catch (const PassingFailure&) {
    FAIL() << "reported as a failure that passes: a caller would try it again";
  } catch (const EWaitEnded& failure) {
    // First that the deadline ended the wait, for what, how long, how many
    // attempts; then the last attempt's words.
    EXPECT_EQ(failure.Message(),
              "The deadline ended a wait of 3 seconds for the database server to take the "
              "connection (" +
                  std::to_string(attempts) + " attempts): sorry, too many clients already");
  }
  EXPECT_GE(clock.Elapsed(), milliseconds(3'000));
  EXPECT_LE(clock.Elapsed(), milliseconds(3'000 + 7)) << "a pause went past the deadline";
  EXPECT_GT(attempts, 5);
}

// Each retry is traced with its attempt, its reason and the pause that
// follows, or that none follows once the deadline has come; with the trace
// off, no step is formed.
TEST(TryUntilDeadlineTest, TracesEachRetryWithItsReasonAndPause) {
  const struct {
    const char* name;
    bool tracing;
    milliseconds attempt_takes;
  } cases[] = {
      {"pauses", true, milliseconds(0)},
      {"an attempt past the deadline", true, milliseconds(150)},
      {"not traced", false, milliseconds(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    WaitsSeen seen;
    seen.tracing = c.tracing;
    Deadline deadline(milliseconds(100), clock);
    deadline.TellWaitsTo(&seen);
    auto attempt = [&]() -> int {
      clock.Advance(c.attempt_takes);
      throw PassingFailure("too many");
    };
    EXPECT_THROW(TryUntilDeadline(deadline, attempt), EWaitEnded);
    if (!c.tracing) {
      EXPECT_TRUE(seen.traced.empty());
      continue;
    }
    const std::vector<milliseconds>& pauses = clock.pauses();
    std::vector<std::string> wanted;
    for (std::size_t i = 0; i < pauses.size(); ++i) {
      wanted.push_back("attempt " + std::to_string(i + 1) +
                       " failed for now: too many; trying again after a pause of " +
                       std::to_string(pauses[i].count()) + " ms (");
    }
    if (c.attempt_takes > deadline.limit()) {
      wanted.push_back(
          "attempt 1 failed for now: too many; the deadline has come, no attempt "
          "follows");
    }
    ASSERT_EQ(seen.traced.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      EXPECT_EQ(seen.traced[i].rfind(wanted[i], 0), 0u) << seen.traced[i];
    }
  }
}

// An attempt that a deadline ended: after a refusal, the refusal says why the
// run waited, after how long and how many attempts; without one, the
// deadline's own message stays.
struct DeadlineCase {
  const char* name;
  int refusals;  // attempts refused before the one that the deadline ends
  const char* message;
};

class TryUntilDeadlinePassedTest : public testing::TestWithParam<DeadlineCase> {};

TEST_P(TryUntilDeadlinePassedTest, ReportsWhyTheRunWaited) {
  ManualClock clock;
  Deadline deadline(milliseconds(5'000), clock);
  int attempts = 0;
  auto attempt = [&]() -> int {
    if (attempts++ < GetParam().refusals)
      throw PassingFailure("the database system is starting up");
    clock.Advance(milliseconds(5'000) - clock.Elapsed());  // the attempt waits to the end
    throw DeadlinePassed("No answer within 5 seconds");
  };
  try {
    TryUntilDeadline(deadline, attempt);
    FAIL() << "no failure";
  } catch (const EWaitEnded& failure) {
    EXPECT_EQ(failure.Message(), GetParam().message);
  }
  EXPECT_EQ(attempts, GetParam().refusals + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Retry, TryUntilDeadlinePassedTest,
    testing::Values(DeadlineCase{"AtTheFirstAttempt", 0, "No answer within 5 seconds"},
                    DeadlineCase{"AfterARefusal", 1,
                                 "The deadline ended a wait of 5 seconds for the failure to pass "
                                 "(2 attempts): the database system is starting up"},
                    DeadlineCase{"AfterRefusals", 3,
                                 "The deadline ended a wait of 5 seconds for the failure to pass "
                                 "(4 attempts): the database system is starting up"}),
    [](const testing::TestParamInfo<DeadlineCase>& info) { return info.param.name; });

// A wait of more than a second is told, with the failure that the run waits
// to pass, and taken back once it is over; a shorter one is not told.
struct WaitCase {
  const char* name;
  long long refused_for_ms;  // the attempts fail until then
  std::vector<std::string> shown;
};

class TryUntilDeadlineWaitTest : public testing::TestWithParam<WaitCase> {};

TEST_P(TryUntilDeadlineWaitTest, TellsOnlyALongWait) {
  ManualClock clock;
  WaitsSeen seen;
  Deadline deadline(milliseconds(60'000), clock);
  deadline.TellWaitsTo(&seen);
  TryUntilDeadline(deadline, [&] {
    if (clock.Elapsed() < milliseconds(GetParam().refused_for_ms)) {
      throw PassingFailure("the cluster is changing hands");
    }
    return 0;
  });
  ASSERT_FALSE(seen.shown.empty() && !GetParam().shown.empty()) << "the wait was not told";
  if (GetParam().shown.empty()) {
    EXPECT_TRUE(seen.shown.empty());
    return;
  }
  EXPECT_EQ(seen.shown.front(), GetParam().shown.front());
  EXPECT_EQ(seen.shown.back(), GetParam().shown.back()) << "the wait was not taken back";
}

INSTANTIATE_TEST_SUITE_P(
    Retry, TryUntilDeadlineWaitTest,
    testing::Values(WaitCase{"Short", 120, {}},
                    WaitCase{"LongerThanASecond",
                             2'500,
                             {"the database server: the cluster is changing hands", ""}}),
    [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// A run refused until its deadline of 2.5 s tells its wait whatever pauses
// it draws: also where a pause drawn before the first second ends at the
// deadline, with no attempt in between to tell it.
TEST(TryUntilDeadlineWaitTest, AWaitRefusedUntilTheDeadlineIsAlwaysTold) {
  for (int run = 0; run < 50; ++run) {
    ManualClock clock;
    WaitsSeen seen;
    Deadline deadline(milliseconds(2'500), clock);
    deadline.TellWaitsTo(&seen);
    EXPECT_THROW(
        TryUntilDeadline(deadline, []() -> int { throw PassingFailure("too many connections"); }),
        EWaitEnded);
    ASSERT_FALSE(seen.shown.empty()) << "run " << run << ": the wait was not told";
    EXPECT_EQ(seen.shown.front(), "the database server: too many connections");
  }
}

TEST(DeadlineTest, CountsFromItsClockAndMovesOnByAPromptsTime) {
  ManualClock clock;
  clock.Advance(milliseconds(500));
  Deadline deadline(milliseconds(1'000), clock);
  EXPECT_EQ(deadline.Left(), milliseconds(1'000));
  clock.Advance(milliseconds(400));
  EXPECT_EQ(deadline.Left(), milliseconds(600));
  EXPECT_EQ(deadline.Before(milliseconds(200)), deadline.at() - milliseconds(200));
  EXPECT_EQ(deadline.Before(milliseconds(900)), clock.Now()) << "less is left than the reserve";
  deadline.Pause(milliseconds(5'000));
  EXPECT_EQ(deadline.Left(), milliseconds(5'600));
  clock.Advance(milliseconds(6'000));
  EXPECT_TRUE(deadline.Passed());
  EXPECT_EQ(deadline.Left(), milliseconds(0));
}

class DeadlineTextTest : public testing::TestWithParam<std::pair<long long, const char*>> {};

TEST_P(DeadlineTextTest, ReadsAsAPersonWouldSayIt) {
  EXPECT_EQ(Deadline(milliseconds(GetParam().first)).LimitText(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Limits, DeadlineTextTest,
                         testing::Values(std::pair{60'000LL, "60 seconds"},
                                         std::pair{1'000LL, "1 second"},
                                         std::pair{1'500LL, "1.5 seconds"},
                                         std::pair{250LL, "0.25 seconds"},
                                         std::pair{2'005LL, "2.005 seconds"}));

}  // namespace
}  // namespace orvantis
