// SPDX-License-Identifier: MIT
// The one way that the server engines try again: a failure that passes (a
// full or starting server, a cluster changing hands, a transaction that lost a
// race with another run's) is tried again after a random pause, within the
// run's deadline; every other failure ends the run at once.
//
// The pauses grow exponentially with full jitter (a random pause up to a cap
// that doubles from 50 ms to 2 s): a fleet of machines that meets a full
// server spreads out instead of coming back in step, and a machine that waits
// long asks the server at most about once a second.
#pragma once

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/exception.h"
#include "store/deadline.h"

namespace orvantis {

// A failure that may pass: the step is worth trying again. Once the deadline
// leaves no time for another attempt, it is reported with its own message.
class PassingFailure : public EDBEngineError {
 public:
  using EDBEngineError::EDBEngineError;
};

// A wait that the deadline ended. Where it ends an attempt that followed a
// failure that passes, that failure is the one reported: it says why the run
// waited (a full server), where the deadline's own message would not.
class DeadlinePassed : public EWaitEnded {
 public:
  using EWaitEnded::EWaitEnded;
};

// A collision with another run's transaction: the write starts again.
class WriteConflict : public PassingFailure {
 public:
  using PassingFailure::PassingFailure;
};

// The trace's line for attempt `attempts`, which failed for `why` and is tried
// again after `pause` (none when the deadline has come).
std::string RetryStep(int attempts, const std::string& why, std::chrono::milliseconds pause,
                      const Deadline& deadline);

class Backoff {
 public:
  static constexpr std::chrono::milliseconds kFirstCap{50};
  static constexpr std::chrono::milliseconds kLastCap{2000};

  // `seed` draws the pauses; each run's own by default, so that runs differ.
  explicit Backoff(const Deadline& deadline,
                   std::minstd_rand::result_type seed = std::random_device{}())
      : deadline_(deadline), random_(seed) {}
  // Sleeps before the next attempt (on the deadline's clock), never past the
  // deadline. False when the deadline has come: there is no time for another
  // attempt.
  bool Pause() { return Sleep(Draw()); }
  // The next pause, drawn and cut to what is left of the deadline; zero once
  // the deadline has come.
  std::chrono::milliseconds Draw();
  // Sleeps `pause` (from Draw); false when the deadline has come.
  bool Sleep(std::chrono::milliseconds pause);

 private:
  const Deadline& deadline_;
  std::chrono::milliseconds cap_ = kFirstCap;
  std::minstd_rand random_;
};

// What a run that waited for a failure to pass says once the deadline ends
// the wait: what it waited for, for how long and over how many attempts, then
// the last attempt's own words.
std::string WaitEndedText(std::string_view waited_for, std::chrono::milliseconds waited,
                          int attempts, std::string_view last_words);

// What a run waits for where the caller does not say.
inline constexpr std::string_view kFailureToPass = "the failure to pass";

// Runs `attempt` until it returns; a PassingFailure is tried again after a
// pause, within `deadline`, and `between` runs before each new attempt (a
// rollback). Past the deadline the last failure is reported as a wait that
// the deadline ended, after what the run waited for (`waited_for`: "the
// database server to take the connection"), how long and how many attempts.
// A wait of more than a second is told (Deadline::Waiting), with the
// failure that the run waits to pass.
// Sleeps `pause` of a wait that began at `start`. A pause that crosses the
// wait's first second tells the wait at that moment: a pause drawn before the
// second and ending at the deadline would otherwise keep a wait of seconds
// silent. False when the deadline has come.
inline bool SleepTellingTheWait(Backoff& backoff, const Deadline& deadline,
                                std::chrono::milliseconds pause, std::string_view what,
                                Deadline::Clock::time_point start) {
  const Deadline::Clock::time_point told_at = start + std::chrono::seconds(1);
  const Deadline::Clock::time_point now = deadline.Now();
  if (now >= told_at || now + pause <= told_at) return backoff.Sleep(pause);
  const auto first = std::chrono::ceil<std::chrono::milliseconds>(told_at - now);
  if (!backoff.Sleep(first)) return false;
  deadline.Waiting(what, start);
  if (pause <= first) return !deadline.Passed();
  return backoff.Sleep(pause - first);
}

template <typename Attempt, typename Between>
auto TryUntilDeadline(const Deadline& deadline, Attempt&& attempt, Between&& between,
                      std::string_view waited_for = kFailureToPass) {
  const auto start = deadline.Now();
  WaitSaid said(deadline);
  Backoff backoff(deadline);
  std::string last_words;
  int attempts = 0;
  auto ended = [&](std::string_view words) {
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.Now() - start);
    return EWaitEnded(WaitEndedText(waited_for, waited, attempts, words));
  };
  for (;;) {
    try {
      ++attempts;
      return attempt();
    } catch (const PassingFailure& failure) {
      between();
      last_words = failure.Message();
      deadline.Waiting(last_words, start);
      const std::chrono::milliseconds pause = backoff.Draw();
      deadline.Trace([&] { return RetryStep(attempts, last_words, pause, deadline); });
      // A failure met once, with no time left to try again, says itself
      // what the run waited for.
      if (!SleepTellingTheWait(backoff, deadline, pause, last_words, start)) {
        if (attempts == 1) throw EWaitEnded(last_words);
        throw ended(last_words);
      }
    } catch (const DeadlinePassed&) {
      // The deadline ended the first attempt: its own message says what it
      // waited for. After a failure that passes, that failure says why the
      // run waited (a full server), where the deadline's message would not.
      if (last_words.empty()) throw;
      throw ended(last_words);
    }
  }
}

template <typename Attempt>
auto TryUntilDeadline(const Deadline& deadline, Attempt&& attempt) {
  return TryUntilDeadline(deadline, std::forward<Attempt>(attempt), [] {});
}

}  // namespace orvantis
