// SPDX-License-Identifier: MIT
// A guarded pair: the clean-up always runs, and a clean-up that fails replaces the
// failure that was already on its way. Destructors cannot do this (a throw during
// unwinding ends the process), so every clean-up that can fail goes through here.
#pragma once

#include <exception>
#include <utility>

namespace orvantis {

template <typename Body, typename Cleanup>
void TryFinally(Body&& body, Cleanup&& cleanup) {
  std::exception_ptr pending;
  try {
    std::forward<Body>(body)();
  } catch (...) {
    pending = std::current_exception();
  }
  std::forward<Cleanup>(cleanup)();  // a throw here drops `pending`
  if (pending) std::rethrow_exception(pending);
}

}  // namespace orvantis
