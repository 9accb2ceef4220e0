// SPDX-License-Identifier: MIT
// orvantis-guid: shows the installation's GUID and offers to copy and save it.
// It reads no settings of its own, and no arguments but a sole --help,
// --version or --print.

#include <new>
#include <optional>
#include <string>

#include "desktop/desktop.h"
#include "dialogue/information_options.h"
#include "dialogue/print_guid.h"
#include "dialogue/program_services.h"
#include "dialogue/report_failure.h"
#include "dialogue/run.h"
#include "identifier/guid.h"
#include "runtime/exception.h"
#include "runtime/io_error.h"
#include "runtime/process.h"
#include "runtime/system_stream.h"

namespace {

// Prints `text`; a failed write is reported on standard error, as GNU tools do.
int PrintInformation(const std::string& text) {
  using namespace orvantis;
  try {
    NativeStream out = OpenStandardStream(StandardStream::kOutput);
    if (out == kNoStream) throw IoError(kStreamNotOpen);
    WriteAll(out, text);
    return 0;
  } catch (const Exception& failure) {
    try {
      NativeStream err = OpenStandardStream(StandardStream::kError);
      if (err != kNoStream)
        WriteAll(err, "orvantis-guid: write error: " + failure.Message() + "\n");
    } catch (const Exception&) {
      // Nowhere left to report it.
    }
    return 1;
  }
}

// The GUID alone on standard output; a failure on standard error.
int PrintGuidOnly() {
  using namespace orvantis;
  try {
    ConsoleOutput out;
    ConsoleOutput err(OpenStandardStream(StandardStream::kError));
    SystemGuidGenerator generator;
    return PrintGuid(out, err, generator, ProgramEngineServices());
  } catch (...) {
    // Only setting up can fail here; PrintGuid reports everything else.
    return kPrintFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvantis;
  PrepareProcess();
  if (std::optional<std::string> text = InformationRequested(argc, argv)) {
    return PrintInformation(*text);
  }
  if (PrintRequested(argc, argv)) return PrintGuidOnly();
  // Everything is caught: nothing may end the process by std::terminate.
  try {
    Console console;
    SystemGuidGenerator generator;
    const EngineServices services = ProgramEngineServices();
    SystemClipboard clipboard;
    SystemSaveFileDialog save_dialog;
    SystemTextFileOpener text_files;
    RunDialogue(console, generator, services, Desktop{clipboard, save_dialog, text_files});
    return 0;
  } catch (const Exception& failure) {
    ReportEscapedFailure(failure.Kind(), failure.Message());
  } catch (const std::bad_alloc& failure) {
    ReportEscapedFailure("EOutOfMemory", FailureMessage(failure));
  } catch (const std::exception& failure) {
    ReportEscapedFailure("Exception", failure.what());
  } catch (...) {
    ReportEscapedFailure("Exception", "Unknown failure");
  }
  return 1;
}
