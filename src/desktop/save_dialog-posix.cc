// The save dialog on POSIX systems: a dialog on the controlling terminal,
// shown by the terminal module.
#include "desktop/save_dialog.h"
#include "desktop/terminal_module.h"

namespace orvantis {

bool SystemSaveFileDialog::Execute(SaveDialogSettings& settings) {
  // The module is loaded only now, after the user asked for the dialog.
  return TerminalModule().execute_save_dialog(&settings);
}

}  // namespace orvantis
