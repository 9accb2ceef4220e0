// SPDX-License-Identifier: MIT
// The terminal module's entry: the save dialog and the prompts, handed to the
// program as the C tables of module_abi.h.
#include <cstring>

#include "desktop/terminal/password_prompts.h"
#include "desktop/terminal/save_dialog_terminal.h"
#include "runtime/module.h"
#include "runtime/module_failure.h"
#include "runtime/prompts_bridge.h"

namespace orvantis::terminal {

namespace {

std::string Text(const char* text) { return text != nullptr ? text : ""; }

SaveDialogSettings ToSettings(const OrvSaveDialogSettings& c) {
  SaveDialogSettings settings;
  settings.filter = Text(c.filter);
  settings.filter_index = c.filter_index;
  settings.default_ext = Text(c.default_ext);
  settings.options = c.options;
  settings.initial_dir = Text(c.initial_dir);
  settings.title = Text(c.title);
  return settings;
}

OrvStatus ExecuteSaveDialogEntry(const OrvSaveDialogSettings* c_settings, char* file_name,
                                 size_t capacity, int* accepted, OrvFailure* failure) {
  static FailureSlot slot;
  return slot.Guard(failure, [&] {
    SaveDialogSettings settings = ToSettings(*c_settings);
    *accepted = 0;
    if (!ExecuteSaveDialog(&settings)) return;
    // The dialog hands back at most kMaxPath bytes; anything longer is no name.
    if (settings.file_name.size() >= capacity) return;
    std::memcpy(file_name, settings.file_name.c_str(), settings.file_name.size() + 1);
    *accepted = 1;
  });
}

const OrvPrompts* PromptsEntry() {
  static ExportedPrompts prompts(PasswordPrompts());
  return prompts.Table();
}

constexpr OrvTerminalMethods kMethods = {ORV_INTERFACE_VERSION, &ExecuteSaveDialogEntry,
                                         &PromptsEntry};

}  // namespace

}  // namespace orvantis::terminal

extern "C" ORV_MODULE_EXPORT const OrvModule* orvantis_terminal_entry() {
  static const OrvModule module = orvantis::DescribeModule(&orvantis::terminal::kMethods);
  return &module;
}
