// SPDX-License-Identifier: MIT
// The save dialog on Windows: the system's own (GetSaveFileNameW).
#include <windows.h>
// commdlg.h after windows.h, which it needs.
#include <commdlg.h>

#include <array>
#include <string>

#include "desktop/save_dialog.h"
#include "runtime/filled_text.h"
#include "runtime/wide_text.h"

namespace orvantis {

namespace {

// The filter's '|' separators become the zero characters that the system
// reads, with two at the end.
std::wstring SystemFilter(const std::string& filter) {
  std::wstring result = WideText(filter);
  for (wchar_t& c : result) {
    if (c == L'|') c = L'\0';
  }
  result.push_back(L'\0');
  result.push_back(L'\0');
  return result;
}

DWORD SystemFlags(TOpenOptions options) {
  DWORD flags = OFN_EXPLORER;
  if (options & ofOverwritePrompt) flags |= OFN_OVERWRITEPROMPT;
  if (options & ofHideReadOnly) flags |= OFN_HIDEREADONLY;
  if (options & ofEnableSizing) flags |= OFN_ENABLESIZING;
  return flags;
}

// The current folder's absolute path: since Windows 7 the dialog ignores a
// relative initial folder such as "." once the user has saved elsewhere, and
// opens where it was last used instead.
std::wstring CurrentFolder() {
  return FilledText(
             [](wchar_t* buffer, unsigned long size) { return GetCurrentDirectoryW(size, buffer); })
      .value_or(L".");
}

const wchar_t* OrNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

// Wide throughout: the folders and the chosen name may hold letters that the
// ANSI code page lacks.
bool SystemSaveFileDialog::Execute(SaveDialogSettings& settings) {
  std::array<wchar_t, kMaxPath + 1> name{};
  const std::wstring given = WideText(settings.file_name);
  if (given.size() > kMaxPath) return false;
  given.copy(name.data(), given.size());
  const std::wstring filter = settings.filter.empty() ? L"" : SystemFilter(settings.filter);
  const std::wstring initial_dir =
      settings.initial_dir.empty() ? CurrentFolder() : WideText(settings.initial_dir);
  const std::wstring title = WideText(settings.title);
  const std::wstring default_ext = WideText(settings.default_ext);

  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = nullptr;
  dialog.lpstrFilter = OrNull(filter);
  dialog.nFilterIndex = static_cast<DWORD>(settings.filter_index);
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrInitialDir = initial_dir.c_str();
  dialog.lpstrTitle = OrNull(title);
  dialog.Flags = SystemFlags(settings.options);
  dialog.lpstrDefExt = OrNull(default_ext);
  // A cancel, a failure of the dialog and a name too long for the buffer all
  // give false.
  if (!GetSaveFileNameW(&dialog)) return false;
  settings.file_name = NarrowText(name.data());
  return true;
}

}  // namespace orvantis
