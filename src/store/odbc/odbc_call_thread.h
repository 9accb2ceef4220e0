// SPDX-License-Identifier: MIT
// A driver's call that waits for the server, made on a thread of the
// connection's own, so that the run leaves it at its deadline whatever the
// driver does: some drivers take no time-out at all for some calls, and none
// bounds a server that goes silent in the middle of one (psqlODBC waits in
// poll() without a limit). A call left at the deadline stays on its thread,
// which keeps every handle that it may use; the connection is abandoned (no
// later call, no free, no disconnect: the driver would wait for the call that
// holds it) and dies with the process. The call's function is the thread's
// until it returns: whatever the driver may read or write during the call (the
// SQL text, a bound parameter, a length written back) must be owned by it,
// captured by value, never a reference into the caller's frame, which is gone
// once the run has left the call. A wait of more than a second is told
// (Deadline::Waiting), so that a person sees what the run waits for.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "store/deadline.h"
#include "store/odbc/odbc_api.h"

namespace orvantis::odbc {

class CallThread {
 public:
  CallThread() = default;
  // Ends the thread, unless a call was left on it.
  ~CallThread();
  CallThread(const CallThread&) = delete;
  CallThread& operator=(const CallThread&) = delete;

  // What `call` returned; EWaitEnded when `deadline` came first, saying that
  // the server did not answer `what` within it. An abandoned thread takes no
  // call. Without a thread (none could start), `call` runs on the caller's.
  // `call` must own what the driver uses through it (see above).
  SQLRETURN Run(std::function<SQLRETURN()> call, const Deadline& deadline, const std::string& what);
  bool abandoned() const { return abandoned_; }

 private:
  struct Shared;
  void Start();
  // Waits for the call's answer until `until`, telling the wait after a
  // second; false when `until` came first.
  bool AwaitAnswer(std::unique_lock<std::mutex>& lock, const Deadline& deadline,
                   const std::string& what);

  std::shared_ptr<Shared> shared_;  // also the thread's: it outlives an abandoned call
  std::thread thread_;
  bool abandoned_ = false;
};

// What the run reports when the server did not answer `what` by `deadline`.
std::string NotAnswered(const std::string& what, const Deadline& deadline);

// What the waiting line says while the server has not answered `what` yet.
std::string AnswerAwaited(const std::string& what);

}  // namespace orvantis::odbc
