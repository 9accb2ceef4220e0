// orvantis-guid: shows the installation's GUID and offers to copy and save it.
// It takes no arguments and reads no settings of its own.

#include <new>

#include "desktop/desktop.h"
#include "desktop/terminal_prompts.h"
#include "dialogue/run.h"
#include "identifier/guid.h"
#include "runtime/exception.h"
#include "runtime/process.h"
#include "store/sqlite/sqlite_engine.h"

int main() {
  using namespace orvantis;
  PrepareProcess();
  // Everything is caught: nothing may end the process by std::terminate.
  try {
    Console console;
    SystemGuidGenerator generator;
    EngineServices services;
    services.prompts = &ProgramPrompts();
    services.open_sqlite_file = &sqlite::OpenSqliteTable;
    SystemClipboard clipboard;
    SystemSaveFileDialog save_dialog;
    SystemTextFileOpener text_files;
    RunDialogue(console, generator, services, Desktop{clipboard, save_dialog, text_files});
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
