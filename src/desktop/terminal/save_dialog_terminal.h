// SPDX-License-Identifier: MIT
// The save dialog on the controlling terminal.
#pragma once

#include "desktop/save_dialog.h"

namespace orvantis::terminal {

// Asks for a file name on /dev/tty until one is accepted or the user cancels.
// Writes nothing to the program's standard streams. False without a terminal.
bool ExecuteSaveDialog(SaveDialogSettings* settings);

}  // namespace orvantis::terminal
