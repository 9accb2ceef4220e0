// SPDX-License-Identifier: MIT
// The save dialog: lets the user choose the path of a file to write. The same
// properties on every platform; each platform shows its own dialog.
#pragma once

#include <cstddef>
#include <string>

namespace orvantis {

// Options of a file dialog, combined with |.
enum TOpenOption : unsigned {
  ofOverwritePrompt = 1u << 0,  // an existing file is accepted only after a confirmation
  ofHideReadOnly = 1u << 1,     // no read-only check box
  ofEnableSizing = 1u << 2,     // the dialog may be resized
};
using TOpenOptions = unsigned;

// What a dialog is shown with, and the name it hands back.
struct SaveDialogSettings {
  // Pairs of a description and a pattern list, all separated by '|', e.g.
  // "Text files (*.txt)|*.txt"; patterns within a pair are separated by ';'.
  std::string filter;
  int filter_index = 1;     // the selected pair, counted from 1
  std::string default_ext;  // added, after a '.', to a name that has no extension
  TOpenOptions options = ofHideReadOnly | ofEnableSizing;
  std::string initial_dir;  // empty: the current working directory
  std::string file_name;    // after an accepted Execute: the full path
  std::string title;        // empty: the dialog's own
};

// The platform's save-file dialog, which TSaveDialog shows: the system's own,
// or a test's stand-in.
class SaveFileDialog {
 public:
  virtual ~SaveFileDialog() = default;
  // Shows a dialog with `settings` and waits until the user closes it. True
  // when a name was accepted: settings.file_name then holds its full path (at
  // most kMaxPath bytes; on Windows kMaxPath characters). False on a cancel, and when no dialog can
  // be shown.
  virtual bool Execute(SaveDialogSettings& settings) = 0;
};

class SystemSaveFileDialog final : public SaveFileDialog {
 public:
  bool Execute(SaveDialogSettings& settings) override;
};

// One dialog: its settings, shown through the platform's dialog.
class TSaveDialog {
 public:
  explicit TSaveDialog(SaveFileDialog& platform) : platform_(platform) {}

  SaveDialogSettings& Settings() { return settings_; }
  const std::string& FileName() const { return settings_.file_name; }
  bool Execute() { return platform_.Execute(settings_); }

 private:
  SaveFileDialog& platform_;
  SaveDialogSettings settings_;
};

// The longest full path that a dialog hands back; a longer choice is a cancel.
inline constexpr std::size_t kMaxPath = 259;

}  // namespace orvantis
