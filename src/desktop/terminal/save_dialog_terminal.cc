// SPDX-License-Identifier: MIT
#include "desktop/terminal/save_dialog_terminal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "desktop/terminal/character_locale.h"
#include "desktop/terminal/completion.h"
#include "desktop/terminal/concat.h"
#include "desktop/terminal/file_name.h"
#include "desktop/terminal/line_editor.h"
#include "desktop/terminal/tty.h"
#include "runtime/home_folder.h"
#include "runtime/visible_text.h"

namespace orvantis::terminal {

namespace {

std::optional<std::string> CurrentDirectory() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;  // e.g. the folder was removed
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

std::string HomeDirectory() { return HomeFolder().value_or("/"); }

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// "y" or "yes" in any letter case.
bool IsYes(std::string_view answer) {
  if (answer.size() != 1 && answer.size() != 3) return false;
  constexpr std::string_view kYes = "yes";
  for (std::size_t i = 0; i < answer.size(); ++i) {
    if ((answer[i] | 0x20) != kYes[i]) return false;
  }
  return true;
}

// One showing of the dialog: the state that its questions share.
class Dialog {
 public:
  Dialog(ControllingTerminal& tty, const SaveDialogSettings& settings, std::string base)
      : settings_(settings),
        filter_(ChooseFilter(settings.filter, settings.filter_index)),
        base_(std::move(base)),
        home_(HomeDirectory()),
        editor_(tty, [this](std::string_view typed) {
          return Complete(typed, base_, home_, filter_.patterns);
        }) {}

  bool Usable() const { return editor_.Usable(); }

  // The accepted full path, or nothing on a cancel.
  std::optional<std::string> Run() {
    std::string caption = settings_.title.empty()
                              ? Concat({"Save as ", DescribeOneFile(filter_.description)})
                              : settings_.title;
    // Folder and file names are shown with their control bytes escaped.
    if (!editor_.WriteLine(Concat({caption, " in folder ", VisibleText(base_)}))) {
      return std::nullopt;
    }
    for (;;) {
      std::string typed;
      if (editor_.ReadLine("File name: ", true, &typed) != LineEditor::Outcome::kLine ||
          typed.empty()) {
        return std::nullopt;
      }
      Verdict verdict = Judge(typed);
      if (verdict.give_up) return std::nullopt;
      if (verdict.accepted) return verdict.path;
    }
  }

 private:
  struct Verdict {
    bool accepted = false;
    bool give_up = false;
    std::string path;
  };

  // Accepts the name, refuses it (a message, then the name is asked again), or
  // gives up (a path too long to hand back, or no terminal any more).
  Verdict Judge(std::string_view typed) {
    ResolvedName resolved = ResolveTypedName(typed, base_, home_);
    Verdict verdict;
    verdict.path = resolved.names_folder
                       ? resolved.path
                       : WithDefaultExtension(resolved.path, settings_.default_ext);
    if (std::optional<std::string> refusal = Refusal(resolved.names_folder, verdict.path)) {
      verdict.give_up = !editor_.WriteLine(*refusal);
    } else if (verdict.path.size() > kMaxPath) {
      verdict.give_up = true;
    } else if ((settings_.options & ofOverwritePrompt) != 0 && Exists(verdict.path)) {
      std::string answer;
      LineEditor::Outcome outcome = editor_.ReadLine(
          Concat({VisibleText(LastComponent(verdict.path)), " already exists. Replace it? [y/N] "}),
          false, &answer);
      verdict.give_up = outcome == LineEditor::Outcome::kGone;
      verdict.accepted = outcome == LineEditor::Outcome::kLine && IsYes(answer);
    } else {
      verdict.accepted = true;
    }
    return verdict;
  }

  // Why `path` cannot be a file to write, if it cannot.
  static std::optional<std::string> Refusal(bool names_folder, const std::string& path) {
    if (names_folder || IsFolder(path)) return Concat({VisibleText(path), " is a folder."});
    std::string parent = ParentOf(path);
    if (!IsFolder(parent)) return Concat({"Folder ", VisibleText(parent), " does not exist."});
    return std::nullopt;
  }

  const SaveDialogSettings& settings_;
  const FilterChoice filter_;
  const std::string base_;
  const std::string home_;
  LineEditor editor_;
};

}  // namespace

bool ExecuteSaveDialog(SaveDialogSettings* settings) {
  // The terminal first: its settings are saved before anything else happens.
  ControllingTerminal tty;
  if (!tty.Usable()) return false;
  std::optional<std::string> cwd = CurrentDirectory();
  if (!cwd) return false;
  std::string base = settings->initial_dir.empty()
                         ? *cwd
                         : ResolveTypedName(settings->initial_dir, *cwd, HomeDirectory()).path;
  CharacterLocale characters;  // outlives the editor
  Dialog dialog(tty, *settings, base);
  if (!dialog.Usable()) return false;
  // Before anything is drawn, so that keys typed early are not echoed twice.
  tty.KeysUnechoed();
  std::optional<std::string> chosen = dialog.Run();
  if (!chosen) return false;
  settings->file_name = *chosen;
  return true;
}

}  // namespace orvantis::terminal
