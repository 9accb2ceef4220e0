// SPDX-License-Identifier: MIT
#include "desktop/save_dialog_request-win32.h"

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
bool SaveDialogRequest::Fill(const SaveDialogSettings& settings) {
  const std::wstring given = WideText(settings.file_name);
  if (given.size() > kMaxPath) return false;
  name_.fill(L'\0');
  given.copy(name_.data(), given.size());
  filter_ = settings.filter.empty() ? L"" : SystemFilter(settings.filter);
  initial_dir_ = settings.initial_dir.empty() ? CurrentFolder() : WideText(settings.initial_dir);
  title_ = WideText(settings.title);
  default_ext_ = WideText(settings.default_ext);

  dialog_ = {};
  dialog_.lStructSize = sizeof dialog_;
  dialog_.hwndOwner = nullptr;
  dialog_.lpstrFilter = OrNull(filter_);
  dialog_.nFilterIndex = static_cast<DWORD>(settings.filter_index);
  dialog_.lpstrFile = name_.data();
  dialog_.nMaxFile = static_cast<DWORD>(name_.size());
  dialog_.lpstrInitialDir = initial_dir_.c_str();
  dialog_.lpstrTitle = OrNull(title_);
  dialog_.Flags = SystemFlags(settings.options);
  dialog_.lpstrDefExt = OrNull(default_ext_);
  return true;
}

std::string SaveDialogRequest::ChosenName() const { return NarrowText(name_.data()); }

}  // namespace orvantis
