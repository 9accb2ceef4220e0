// SPDX-License-Identifier: MIT
// The save dialog on Windows: the system's own (GetSaveFileNameW).
#include "desktop/save_dialog.h"

#include "desktop/save_dialog_request-win32.h"

namespace orvantis {

bool SystemSaveFileDialog::Execute(SaveDialogSettings& settings) {
  SaveDialogRequest request;
  if (!request.Fill(settings)) return false;
  // A cancel, a failure of the dialog and a name too long for the buffer all
  // give false.
  if (!GetSaveFileNameW(&request.dialog())) return false;
  settings.file_name = request.ChosenName();
  return true;
}

}  // namespace orvantis
