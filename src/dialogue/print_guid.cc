// SPDX-License-Identifier: MIT
#include "dialogue/print_guid.h"

#include <exception>
#include <string>

#include "dialogue/report_failure.h"
#include "identifier/stored_guid.h"
#include "runtime/line_breaks.h"

namespace orvantis {

namespace {

// The line that the dialogue's handler writes for `message`; a failure to
// write it leaves nowhere else to say so.
void ReportOn(ConsoleOutput& err, const char* message) {
  try {
    err.WriteLine(WithSystemLineBreaks(message) + ".");
  } catch (const std::exception&) {
    // Standard error is gone too; the exit status still tells.
  }
}

}  // namespace

int PrintGuid(ConsoleOutput& out, ConsoleOutput& err, const GuidGenerator& generator,
              const EngineServices& services) {
  try {
    const Guid guid = ObtainStoredGuid(generator, services);
    // Formed whole before any of it is written, as the dialogue's GUID line.
    out.WriteLine(GuidToText(guid));
    return guid == kNullGuid ? kPrintedNullGuid : kPrintedGuid;
  } catch (const std::exception& failure) {
    ReportOn(err, FailureMessage(failure));
  } catch (...) {
    ReportOn(err, "Unknown failure");
  }
  return kPrintFailed;
}

}  // namespace orvantis
