// SPDX-License-Identifier: MIT
// orvantis-guid: shows the installation's GUID and offers to copy and save it.
// It reads no settings of its own but its few options (command_line.h).

#include <new>
#include <optional>
#include <string>

#include "desktop/desktop.h"
#include "dialogue/command_line.h"
#include "dialogue/information_options.h"
#include "dialogue/print_guid.h"
#include "dialogue/program_services.h"
#include "dialogue/report_failure.h"
#include "dialogue/run.h"
#include "dialogue/verbose_trace.h"
#include "identifier/guid.h"
#include "runtime/exception.h"
#include "runtime/io_error.h"
#include "runtime/line_breaks.h"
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
      if (err != kNoStream) {
        WriteAll(err, "orvantis-guid: write error: " + MessageWithSystemWords(failure) + "\n");
      }
    } catch (const Exception&) {
      // Nowhere left to report it.
    }
    return 1;
  }
}

// The services of the program, with the run's deadline where the command
// line gives one, and its prompts traced where it asks for a trace.
// `traced` holds the traced prompts, which must outlive the services.
orvantis::EngineServices ServicesFor(const orvantis::CommandLine& line,
                                     std::optional<orvantis::TracedPrompts>& traced) {
  orvantis::EngineServices services = orvantis::ProgramEngineServices();
  services.deadline = line.deadline;
  if (line.verbose) services.prompts = &traced.emplace(*services.prompts);
  return services;
}

// A command line that cannot be taken: said on standard error, nothing else
// done.
int RefuseCommandLine(const std::string& problem) {
  using namespace orvantis;
  try {
    NativeStream err = OpenStandardStream(StandardStream::kError);
    if (err != kNoStream) WriteAll(err, WithSystemLineBreaks(UsageErrorText(problem)));
  } catch (const Exception&) {
    // The status still tells.
  }
  return kUsageError;
}

// The GUID alone on standard output; a failure on standard error.
int PrintGuidOnly(const orvantis::CommandLine& line) {
  using namespace orvantis;
  try {
    ConsoleOutput out;
    ConsoleOutput err(OpenStandardStream(StandardStream::kError));
    SystemGuidGenerator generator;
    std::optional<TracedPrompts> traced;
    return PrintGuid(out, err, generator, ServicesFor(line, traced));
  } catch (...) {
    // Only setting up can fail here; PrintGuid reports everything else.
    return kPrintFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvantis;
  PrepareProcess();
  std::string problem;
  const std::optional<CommandLine> line = ParseCommandLine(argc, argv, &problem);
  if (!line) return RefuseCommandLine(problem);
  switch (line->action) {
    case CommandLine::Action::kHelp:
      return PrintInformation(HelpText());
    case CommandLine::Action::kVersion:
      return PrintInformation(VersionInformation());
    case CommandLine::Action::kPrint:
      return PrintGuidOnly(*line);
    case CommandLine::Action::kDialogue:
      break;
  }
  // Everything is caught: nothing may end the process by std::terminate.
  try {
    Console console;
    SystemGuidGenerator generator;
    std::optional<TracedPrompts> traced;
    const EngineServices services = ServicesFor(*line, traced);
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
