// SPDX-License-Identifier: MIT
#include "dialogue/report_failure.h"

#include <new>
#include <string>

#include "runtime/line_breaks.h"

namespace orvantis {

// Puts a caught exception into words for the dialogue. The cast also matches types derived from
// std::bad_alloc, so what() is read only for other failures.
const char* FailureMessage(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return "Out of memory";
  return failure.what();
}

void ReportFailure(Console& console, const std::exception& failure) {
  console.out.WriteLine(WithSystemLineBreaks(FailureMessage(failure)) + ".");
  console.out.WriteEmptyLine();
}

}  // namespace orvantis
