// SPDX-License-Identifier: MIT
#include "dialogue/report_failure.h"

#include <string>

namespace orvantis {

void ReportFailure(Console& console, const std::exception& failure) {
  console.out.WriteLine(std::string(failure.what()) + ".");
  console.out.WriteEmptyLine();
}

}  // namespace orvantis
