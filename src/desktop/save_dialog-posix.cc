// SPDX-License-Identifier: MIT
// The save dialog on POSIX systems: a dialog on the controlling terminal,
// shown by the terminal module.
#include "desktop/save_dialog.h"
#include "desktop/terminal_module.h"
#include "runtime/module_failure.h"

namespace orvantis {

bool SystemSaveFileDialog::Execute(SaveDialogSettings& settings) {
  const SaveDialogSettings& s = settings;
  OrvSaveDialogSettings c_settings = {s.filter.c_str(),      s.filter_index,
                                      s.default_ext.c_str(), s.options,
                                      s.initial_dir.c_str(), s.title.c_str()};
  char file_name[kMaxPath + 1] = {};
  int accepted = 0;
  // The module is loaded only now, after the user asked for the dialog.
  const OrvTerminalMethods& module = TerminalModule();
  CheckedCall([&](OrvFailure* failure) {
    return module.execute_save_dialog(&c_settings, file_name, sizeof file_name, &accepted, failure);
  });
  if (accepted) settings.file_name = file_name;
  return accepted != 0;
}

}  // namespace orvantis
