// SPDX-License-Identifier: MIT
#include "dialogue/report_failure.h"

#include <string>

#include "runtime/line_breaks.h"

namespace orvantis {

void ReportFailure(Console& console, const std::exception& failure) {
  console.out.WriteLine(WithSystemLineBreaks(failure.what()) + ".");
  console.out.WriteEmptyLine();
}

}  // namespace orvantis
