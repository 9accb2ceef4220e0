// SPDX-License-Identifier: MIT
#include "runtime/module_failure.h"

#include <exception>
#include <new>

#include "runtime/exception.h"

namespace orvantis {

namespace {

// Carries a failure across the module boundary as plain data. Guard's catch block calls Fill,
// which sorts the exception in flight through DescribeCurrent and keeps its text in the slot; on
// the other side, CheckedCall passes the record to RaiseFailure, which throws the matching
// exception.
constexpr const char kOutOfMemory[] = "Out of memory";

struct Described {
  int kind;
  int error_number;
  // Borrowed: mostly the exception's own what() text, so it may be read only while that exception
  // is still being handled.
  const char* message;
};

// The exception in flight, by the most derived kind of the family first.
Described DescribeCurrent() noexcept {
  try {
    // Rethrows what the caller is handling, so this may run only inside a catch block; elsewhere a
    // bare throw ends the program.
    throw;
  } catch (const EInOutError& e) {
    return {ORV_FAILURE_IO, e.ErrorNumber(), e.what()};
  } catch (const EWaitEnded& e) {
    return {ORV_FAILURE_WAIT_ENDED, 0, e.what()};
  } catch (const EDBEngineError& e) {
    return {ORV_FAILURE_ENGINE, 0, e.what()};
  } catch (const EDatabaseError& e) {
    return {ORV_FAILURE_DATABASE, 0, e.what()};
  } catch (const std::bad_alloc&) {
    return {ORV_FAILURE_OUT_OF_MEMORY, 0, kOutOfMemory};
  } catch (const std::exception& e) {
    return {ORV_FAILURE_PLAIN, 0, e.what()};
  } catch (...) {
    return {ORV_FAILURE_PLAIN, 0, "Unknown failure"};
  }
}

}  // namespace

void FailureSlot::Fill(OrvFailure* failure) noexcept {
  Described described = DescribeCurrent();
  failure->kind = described.kind;
  failure->error_number = described.error_number;
  try {
    // Copied because the exception, and its text with it, is gone once Guard's handler ends.
    message_ = described.message;
    failure->message = message_.c_str();
  } catch (...) {  // no room to copy the message: say that much
    failure->kind = ORV_FAILURE_OUT_OF_MEMORY;
    failure->error_number = 0;
    failure->message = kOutOfMemory;
  }
}

void RaiseFailure(const OrvFailure& failure) {
  std::string message = failure.message != nullptr ? failure.message : "";
  switch (failure.kind) {
    case ORV_FAILURE_IO:
      throw EInOutError(failure.error_number, std::move(message));
    case ORV_FAILURE_DATABASE:
      throw EDatabaseError(std::move(message));
    case ORV_FAILURE_ENGINE:
      throw EDBEngineError(std::move(message));
    case ORV_FAILURE_WAIT_ENDED:
      throw EWaitEnded(std::move(message));
    case ORV_FAILURE_OUT_OF_MEMORY:
      throw EOutOfMemory();
    // Takes ORV_FAILURE_PLAIN and also a number outside the enum, so no kind goes unraised.
    default:
      throw Exception(std::move(message));
  }
}

}  // namespace orvantis
