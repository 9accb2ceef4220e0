// SPDX-License-Identifier: MIT
// Failures across the module boundary: caught on the side that raised them,
// carried as plain data (module_abi.h), raised again on the other side as the
// same kind of the program's own exception, so that the console shows the
// same text whichever side failed.
#pragma once

#include <string>
#include <utility>

#include "runtime/module_abi.h"

namespace orvantis {

// Holds the message of the last failure that one object (or one module's
// object-less calls) handed out, until its next call.
class FailureSlot {
 public:
  // Runs `body`; whatever it throws fills *failure and gives ORV_FAILED.
  template <typename Body>
  OrvStatus Guard(OrvFailure* failure, Body&& body) noexcept {
    try {
      std::forward<Body>(body)();
      return ORV_OK;
    } catch (...) {
      Fill(failure);
      return ORV_FAILED;
    }
  }

 private:
  // Describes the exception in flight; never throws.
  void Fill(OrvFailure* failure) noexcept;

  std::string message_;
};

// Raises the program's own exception of the failure's kind.
[[noreturn]] void RaiseFailure(const OrvFailure& failure);

// Calls `call(&failure)` and raises what it returns on ORV_FAILED.
template <typename Call>
void CheckedCall(Call&& call) {
  OrvFailure failure{};
  if (std::forward<Call>(call)(&failure) != ORV_OK) RaiseFailure(failure);
}

}  // namespace orvantis
