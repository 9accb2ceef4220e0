// SPDX-License-Identifier: MIT
// What the system's save dialog (GetSaveFileNameW) is given for a dialog's
// settings: the structure and the wide texts that it points into, held
// together so that the pointers stay good while the dialog is shown.
#pragma once

#include <windows.h>
// commdlg.h after windows.h, which it needs.
#include <commdlg.h>

#include <array>
#include <string>

#include "desktop/save_dialog.h"

namespace orvantis {

class SaveDialogRequest {
 public:
  // False when the settings' file name is longer than the dialog takes.
  bool Fill(const SaveDialogSettings& settings);
  SaveDialogRequest() = default;
  SaveDialogRequest(const SaveDialogRequest&) = delete;
  SaveDialogRequest& operator=(const SaveDialogRequest&) = delete;

  OPENFILENAMEW& dialog() { return dialog_; }
  // The name that the user accepted, once the dialog returned true.
  std::string ChosenName() const;

 private:
  std::array<wchar_t, kMaxPath + 1> name_{};
  std::wstring filter_;
  std::wstring initial_dir_;
  std::wstring title_;
  std::wstring default_ext_;
  OPENFILENAMEW dialog_ = {};
};

}  // namespace orvantis
