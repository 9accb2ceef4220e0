/*
 * Sleeps for a random whole number of milliseconds, from 1 up to a cap that grows with the
 * attempt, and sleeps on when a signal interrupts it.
 */
#include <sys/random.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "store/odbc/retry_pause.h"

namespace orvantis::odbc {

namespace {

constexpr long kMaxPauseMs = 500;

}  // namespace

void PauseBeforeRetry(int attempt) {
  // Attempt 1 gives a cap of 20 ms, attempt 5 gives 320, and from 6 on 640 is cut to 500.
  long cap = std::min(kMaxPauseMs, 10L << std::min(attempt, 6));
  unsigned int random = 0;
  if (getrandom(&random, sizeof random, 0) != sizeof random) random = 0x9e3779b9u * attempt;
  long ms = 1 + static_cast<long>(random % static_cast<unsigned long>(cap));
  timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep writes the time still to go back into `wait`, so a repeat does not start over.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

}  // namespace orvantis::odbc
