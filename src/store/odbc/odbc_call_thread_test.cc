// SPDX-License-Identifier: MIT
// The connection's call thread on its own: a call that answers in time gives
// its result; one that outlives the deadline is left, keeping what it owns
// until it returns, and its thread takes no further call; a wait longer than
// a second is told and taken back; without a thread, the call runs on the
// caller's.
#include "store/odbc/odbc_call_thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/exception.h"

namespace orvantis::odbc {
namespace {

using std::chrono::milliseconds;

// What the run told a person, in order.
class SeenWaits : public TerminalPrompts {
 public:
  bool AskLoginPassword(std::string_view, std::string_view, Secret*) override { return false; }
  bool AskTablePassword(std::string_view, bool, Secret*) override { return false; }
  void ShowWait(std::string_view what) override { shown.emplace_back(what); }
  std::vector<std::string> shown;
};

TEST(CallThreadTest, ACallThatAnswersInTimeGivesItsResultFromAnotherThread) {
  CallThread calls;
  Deadline deadline(milliseconds(2000));
  std::thread::id ran_on;
  for (SQLRETURN expected : {SQL_SUCCESS, SQL_NO_DATA, SQL_ERROR}) {
    EXPECT_EQ(calls.Run(
                  [&ran_on, expected] {
                    ran_on = std::this_thread::get_id();
                    return expected;
                  },
                  deadline, "a test"),
              expected);
    EXPECT_NE(ran_on, std::this_thread::get_id());
  }
  EXPECT_FALSE(calls.abandoned());
}

// The call holds an object the way a statement's call holds its text and
// bound parameter: the caller's copy is gone when the run leaves, the call's
// stays until the driver returns.
TEST(CallThreadTest, ACallLeftAtTheDeadlineKeepsWhatItOwnsUntilItReturns) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto owned = std::make_shared<std::string>("SELECT 1");
  std::weak_ptr<std::string> watch = owned;
  auto returned = std::make_shared<std::promise<void>>();
  std::future<void> has_returned = returned->get_future();
  auto calls = std::make_unique<CallThread>();
  Deadline deadline(milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  try {
    calls->Run(
        [owned = std::move(owned), released, returned] {
          released.wait();
          // The driver's late write into what the call owns.
          owned->assign("written after the caller left");
          returned->set_value();
          return SQL_SUCCESS;
        },
        deadline, "a silent call");
    FAIL() << "the call was not left";
  } catch (const EWaitEnded& ended) {
    EXPECT_EQ(ended.Message(),
              "The database server did not answer a silent call within 0.2 seconds");
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, milliseconds(200));
  EXPECT_LT(waited, milliseconds(2000));
  EXPECT_TRUE(calls->abandoned());
  calls.reset();  // the run goes on without the connection
  EXPECT_FALSE(watch.expired()) << "freed under a call that may still use it";
  release->set_value();
  ASSERT_EQ(has_returned.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  for (int i = 0; i < 1000 && !watch.expired(); ++i) std::this_thread::sleep_for(milliseconds(5));
  EXPECT_TRUE(watch.expired()) << "kept after the call returned";
}

TEST(CallThreadTest, AnAbandonedThreadRefusesNewCalls) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  CallThread calls;
  Deadline left(milliseconds(100));
  EXPECT_THROW(calls.Run(
                   [released] {
                     released.wait();
                     return SQL_SUCCESS;
                   },
                   left, "the connection"),
               EWaitEnded);
  bool ran = false;
  Deadline next(milliseconds(5000));
  try {
    calls.Run(
        [&ran] {
          ran = true;
          return SQL_SUCCESS;
        },
        next, "a SELECT statement");
    FAIL() << "an abandoned thread took a call";
  } catch (const EWaitEnded& ended) {
    EXPECT_EQ(ended.Message(),
              "The database server did not answer a SELECT statement within 5 seconds");
  }
  release->set_value();
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(ran);
}

struct WaitCase {
  const char* name;
  milliseconds call;      // how long the call takes
  milliseconds deadline;  // the run's deadline
  bool answered;
  std::vector<std::string> shown;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class CallThreadWaitTest : public testing::TestWithParam<WaitCase> {};

TEST_P(CallThreadWaitTest, AWaitOfMoreThanASecondIsToldAndTakenBack) {
  const WaitCase& c = GetParam();
  SeenWaits seen;
  Deadline deadline(c.deadline);
  deadline.TellWaitsTo(&seen);
  CallThread calls;
  auto call = [pause = c.call] {
    std::this_thread::sleep_for(pause);
    return SQL_SUCCESS;
  };
  if (c.answered) {
    EXPECT_EQ(calls.Run(call, deadline, "the commit of the first record"), SQL_SUCCESS);
  } else {
    EXPECT_THROW(calls.Run(call, deadline, "the commit of the first record"), EWaitEnded);
  }
  EXPECT_EQ(seen.shown, c.shown);
}

const std::vector<std::string> kToldAndTakenBack = {
    "the database server: an answer to the commit of the first record", ""};

INSTANTIATE_TEST_SUITE_P(
    Waits, CallThreadWaitTest,
    testing::Values(
        WaitCase{"quick answer", milliseconds(50), milliseconds(5000), true, {}},
        WaitCase{"slow answer", milliseconds(1400), milliseconds(5000), true, kToldAndTakenBack},
        WaitCase{"no answer by the deadline", milliseconds(4000), milliseconds(1500), false,
                 kToldAndTakenBack},
        WaitCase{"deadline within the second", milliseconds(2000), milliseconds(400), false, {}}),
    [](const testing::TestParamInfo<WaitCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

// No thread can start where the user may run no more processes: the call then
// runs on the caller's thread, and is still run. In a child process of its
// own, as a user that owns none (root's limit is not enforced).
TEST(CallThreadTest, WithoutAThreadTheCallRunsOnTheCallersThread) {
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (getuid() == 0 && setuid(65534) != 0) _exit(10);
    rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(11);
    CallThread calls;
    std::thread::id ran_on;
    Deadline deadline(milliseconds(1000));
    SQLRETURN result = calls.Run(
        [&ran_on] {
          ran_on = std::this_thread::get_id();
          return SQL_NO_DATA;
        },
        deadline, "a test");
    if (result != SQL_NO_DATA) _exit(12);
    _exit(ran_on == std::this_thread::get_id() ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no user to become, 11: no limit, 12: wrong result, "
                                       "13: ran on another thread";
}

}  // namespace
}  // namespace orvantis::odbc
