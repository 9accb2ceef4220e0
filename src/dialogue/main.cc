// orvantis-guid: shows the installation's GUID and offers to copy and save it.
// It reads no settings of its own, and no arguments but a sole --help or
// --version.

#include <string.h>
#include <unistd.h>

#include <new>
#include <optional>
#include <string>

#include "desktop/terminal_prompts.h"
#include "dialogue/information_options.h"
#include "dialogue/run.h"
#include "identifier/guid.h"
#include "runtime/exception.h"
#include "runtime/io_error.h"
#include "runtime/process.h"
#include "store/sqlite/sqlite_engine.h"

namespace {

// Prints `text`; a failed write is reported on standard error, as GNU tools do.
int PrintInformation(const std::string& text) {
  using namespace orvantis;
  try {
    WriteAll(1, text);
    return 0;
  } catch (const EInOutError& failure) {
    std::string message =
        std::string("orvantis-guid: write error: ") + strerror(failure.ErrorNumber()) + "\n";
    ssize_t ignored = write(2, message.data(), message.size());
    (void)ignored;  // nowhere left to report it
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvantis;
  PrepareProcess();
  if (std::optional<std::string> text = InformationRequested(argc, argv)) {
    return PrintInformation(*text);
  }
  // Everything is caught: nothing may end the process by std::terminate.
  try {
    Console console;
    SystemGuidGenerator generator;
    EngineServices services;
    services.prompts = &ProgramPrompts();
    services.open_sqlite_file = &sqlite::OpenSqliteTable;
    RunDialogue(console, generator, services);
    return 0;
  } catch (const Exception& failure) {
    ReportEscapedFailure(failure.Kind(), failure.Message());
  } catch (const std::bad_alloc& failure) {
    ReportEscapedFailure("EOutOfMemory", failure.what());
  } catch (const std::exception& failure) {
    ReportEscapedFailure("Exception", failure.what());
  } catch (...) {
    ReportEscapedFailure("Exception", "Unknown failure");
  }
  return 1;
}
