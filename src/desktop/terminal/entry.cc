// The terminal module's entry.
#include "desktop/terminal/password_prompts.h"
#include "desktop/terminal/save_dialog_terminal.h"
#include "desktop/terminal_module.h"

namespace {

orvantis::TerminalPrompts* Prompts() { return &orvantis::terminal::PasswordPrompts(); }

}  // namespace

extern "C" const orvantis::ModuleHeader* orvantis_terminal_entry() {
  static const orvantis::TerminalEntry entry = {orvantis::kThisModuleHeader,
                                                &orvantis::terminal::ExecuteSaveDialog, &Prompts};
  return &entry.header;
}
