// SPDX-License-Identifier: MIT
// The one bound of a run: every wait of its engine (connecting, a refused
// connection tried again, a failover, a lock on a server table or on a table
// file, a synchronous commit, a cancel, a statement) ends by then, so that a
// run ends, with the GUID or with a failure that says why, in a time that a
// person or a fleet can plan for. The data source's `deadline` setting gives
// it; time spent at a password prompt does not count, since a person answers
// it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/prompts.h"

namespace orvantis {

inline constexpr std::chrono::milliseconds kDefaultDeadline = std::chrono::seconds(60);
// A folder of table files: long enough for any other run's first write, and
// what such runs have always waited for another program's lock.
inline constexpr std::chrono::milliseconds kTableFileDeadline = std::chrono::seconds(30);

// The time that a deadline runs on, and the pauses between attempts: the
// steady clock (SteadyClock()) in the programs; a clock that a test moves
// itself, so that the rules of waiting are checked in no time.
class RunClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~RunClock() = default;
  virtual time_point Now() const = 0;
  virtual void Sleep(std::chrono::milliseconds pause) const = 0;
};

// The steady clock and a real sleep. It holds nothing: one for every deadline.
const RunClock& SteadyClock();

// A time as a person reads it: "60 seconds", "1 second", "1.5 seconds".
std::string SecondsText(std::chrono::milliseconds time);

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // From now, `limit` long.
  explicit Deadline(std::chrono::milliseconds limit = kDefaultDeadline,
                    const RunClock& clock = SteadyClock())
      : clock_(&clock), limit_(limit), at_(clock.Now() + limit) {}

  const RunClock& clock() const { return *clock_; }
  Clock::time_point Now() const { return clock_->Now(); }
  Clock::time_point at() const { return at_; }
  std::chrono::milliseconds limit() const { return limit_; }
  bool Passed() const { return Now() >= at_; }
  // What is left, never less than zero.
  std::chrono::milliseconds Left() const;
  // The time point `reserve` before the end, or now when less is left: where a
  // wait ends that must leave time for what follows it (a cancel).
  Clock::time_point Before(std::chrono::milliseconds reserve) const;
  // The bound moves on by the time that a person took to answer a prompt.
  void Pause(Clock::duration spent) { at_ += spent; }

  // The limit as a person reads it: "60 seconds", "1.5 seconds".
  std::string LimitText() const;

  // Whom to tell what the run waits for (the prompts' ShowWait); none when
  // null. `waits_on` is what every wait of the run is for: the database
  // server, or a table file.
  void TellWaitsTo(TerminalPrompts* prompts, std::string waits_on = "the database server") {
    prompts_ = prompts;
    waits_on_ = std::move(waits_on);
  }
  // Says what the run waits for ("WAITS_ON: WHAT"), once it has waited a
  // second since `since`.
  void Waiting(std::string_view what, Clock::time_point since) const;
  // The wait is over: what was said is taken back. Never fails.
  void DoneWaiting() const;
  // The same prompts keep the run's trace (--verbose): a step, formed only
  // where it is kept.
  template <typename Text>
  void Trace(Text&& text) const {
    TraceStep(prompts_, std::forward<Text>(text));
  }
  // What is left, as the trace says it: "4.5 s left".
  std::string LeftText() const;

 private:
  const RunClock* clock_;
  std::chrono::milliseconds limit_;
  Clock::time_point at_;
  TerminalPrompts* prompts_ = nullptr;
  std::string waits_on_;
  mutable bool telling_ = false;
  mutable std::string told_;  // what the trace last said the run waits for
};

// Takes back what the run said it waits for, on every way out of a wait.
class WaitSaid {
 public:
  explicit WaitSaid(const Deadline& deadline) : deadline_(deadline) {}
  ~WaitSaid() { deadline_.DoneWaiting(); }
  WaitSaid(const WaitSaid&) = delete;
  WaitSaid& operator=(const WaitSaid&) = delete;

 private:
  const Deadline& deadline_;
};

}  // namespace orvantis
