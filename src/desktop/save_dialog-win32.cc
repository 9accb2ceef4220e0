// SPDX-License-Identifier: MIT
// The save dialog on Windows: the system's own (GetSaveFileNameA).
#include <windows.h>
// commdlg.h after windows.h, which it needs.
#include <commdlg.h>

#include <array>
#include <string>

#include "desktop/save_dialog.h"

namespace orvantis {

namespace {

// The filter's '|' separators become the zero bytes that the system reads,
// with two zero bytes at the end.
std::string SystemFilter(const std::string& filter) {
  std::string result = filter;
  for (char& c : result) {
    if (c == '|') c = '\0';
  }
  result.push_back('\0');
  result.push_back('\0');
  return result;
}

DWORD SystemFlags(TOpenOptions options) {
  DWORD flags = OFN_EXPLORER;
  if (options & ofOverwritePrompt) flags |= OFN_OVERWRITEPROMPT;
  if (options & ofHideReadOnly) flags |= OFN_HIDEREADONLY;
  if (options & ofEnableSizing) flags |= OFN_ENABLESIZING;
  return flags;
}

}  // namespace

bool SystemSaveFileDialog::Execute(SaveDialogSettings& settings) {
  std::array<char, kMaxPath + 1> name{};
  if (settings.file_name.size() > kMaxPath) return false;
  settings.file_name.copy(name.data(), settings.file_name.size());
  const std::string filter = SystemFilter(settings.filter);
  // Without a folder of its own, the dialog starts in the current directory.
  const std::string initial_dir = settings.initial_dir.empty() ? "." : settings.initial_dir;

  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = nullptr;
  dialog.lpstrFilter = settings.filter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(settings.filter_index);
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrInitialDir = initial_dir.c_str();
  dialog.lpstrTitle = settings.title.empty() ? nullptr : settings.title.c_str();
  dialog.Flags = SystemFlags(settings.options);
  dialog.lpstrDefExt = settings.default_ext.empty() ? nullptr : settings.default_ext.c_str();
  // A cancel, a failure of the dialog and a name too long for the buffer all
  // give false.
  if (!GetSaveFileNameA(&dialog)) return false;
  settings.file_name = name.data();
  return true;
}

}  // namespace orvantis
