// SPDX-License-Identifier: MIT
// The one bound of a run on a server data source: every wait of its engine
// (connecting, a refused connection tried again, a failover, a lock, a
// synchronous commit, a cancel) ends by then, so that a run ends, with the
// GUID or with a failure that says why, in a time that a person or a fleet
// can plan for. The data source's `deadline` setting gives it; time spent at
// the login prompt does not count, since a person answers it.
#pragma once

#include <chrono>
#include <string>

namespace orvantis {

inline constexpr std::chrono::milliseconds kDefaultDeadline = std::chrono::seconds(60);

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // From now, `limit` long.
  explicit Deadline(std::chrono::milliseconds limit = kDefaultDeadline)
      : limit_(limit), at_(Clock::now() + limit) {}

  Clock::time_point at() const { return at_; }
  std::chrono::milliseconds limit() const { return limit_; }
  bool Passed() const { return Clock::now() >= at_; }
  // What is left, never less than zero.
  std::chrono::milliseconds Left() const;
  // The time point `reserve` before the end, or now when less is left: where a
  // wait ends that must leave time for what follows it (a cancel).
  Clock::time_point Before(std::chrono::milliseconds reserve) const;
  // The bound moves on by the time that a person took to answer a prompt.
  void Pause(Clock::duration spent) { at_ += spent; }

  // The limit as a person reads it: "60 seconds", "1.5 seconds".
  std::string LimitText() const;

 private:
  std::chrono::milliseconds limit_;
  Clock::time_point at_;
};

}  // namespace orvantis
