// SPDX-License-Identifier: MIT
#include "runtime/try_finally.h"

#include <gtest/gtest.h>

#include "runtime/exception.h"

namespace orvantis {
namespace {

// Runs TryFinally with a body and a clean-up that fail on demand and returns the message that
// escapes, or "none". Both ways out check that the clean-up ran, so the test itself compares only
// strings.
std::string Outcome(bool body_fails, bool cleanup_fails) {
  bool cleaned = false;
  try {
    TryFinally(
        [&] {
          if (body_fails) throw Exception("body");
        },
        [&] {
          cleaned = true;
          if (cleanup_fails) throw EInOutError(5, "cleanup");
        });
  } catch (const Exception& failure) {
    EXPECT_TRUE(cleaned);
    return failure.Message();
  }
  EXPECT_TRUE(cleaned);
  return "none";
}

TEST(TryFinallyTest, TheCleanupAlwaysRunsAndItsFailureReplacesTheBodys) {
  EXPECT_EQ(Outcome(false, false), "none");
  EXPECT_EQ(Outcome(true, false), "body");
  EXPECT_EQ(Outcome(false, true), "cleanup");
  // The body's exception is held when the clean-up throws, so it is never rethrown.
  EXPECT_EQ(Outcome(true, true), "cleanup");
}

}  // namespace
}  // namespace orvantis
