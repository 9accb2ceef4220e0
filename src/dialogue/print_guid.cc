// SPDX-License-Identifier: MIT
#include "dialogue/print_guid.h"

#include <exception>
#include <string>

#include "dialogue/null_guid_reason.h"
#include "dialogue/report_failure.h"
#include "identifier/stored_guid.h"
#include "runtime/exception.h"
#include "runtime/io_error.h"
#include "runtime/line_breaks.h"

namespace orvantis {

namespace {

// Writes `line`; a failure to write it leaves nowhere else to say so.
void WriteOn(ConsoleOutput& err, const std::string& line) {
  try {
    err.WriteLine(WithSystemLineBreaks(line));
  } catch (const std::exception&) {
    // Standard error is gone too; the exit status still tells.
  }
}

// The line that the dialogue's handler writes for `message`.
void ReportOn(ConsoleOutput& err, const char* message) { WriteOn(err, std::string(message) + "."); }

}  // namespace

int PrintGuid(ConsoleOutput& out, ConsoleOutput& err, const GuidGenerator& generator,
              const EngineServices& services) {
  try {
    NullGuidCause cause;
    const Guid guid = ObtainStoredGuid(generator, services, &cause);
    // Formed whole before any of it is written, as the dialogue's GUID line.
    out.WriteLine(GuidToText(guid));
    if (guid != kNullGuid) return kPrintedGuid;
    WriteOn(err, NullGuidReason(cause));
    return kPrintedNullGuid;
  } catch (const EWaitEnded& failure) {
    ReportOn(err, failure.what());
    return kPrintWaitEnded;
  } catch (const EInOutError& failure) {
    // The dialogue's line, with the system's words beside the number.
    ReportOn(err, MessageWithSystemWords(failure).c_str());
  } catch (const std::exception& failure) {
    ReportOn(err, FailureMessage(failure));
  } catch (...) {
    ReportOn(err, "Unknown failure");
  }
  return kPrintFailed;
}

}  // namespace orvantis
