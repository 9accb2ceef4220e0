// SPDX-License-Identifier: MIT
#include "desktop/terminal_prompts.h"

#include "desktop/terminal_module.h"
#include "desktop/wait_line.h"
#include "runtime/prompts_bridge.h"

namespace orvantis {

namespace {

// Loads the terminal module at the first prompt and hands every prompt on.
class ModulePrompts : public TerminalPrompts {
 public:
  bool AskLoginPassword(std::string_view data_source, std::string_view user,
                        Secret* password) override {
    return Prompts().AskLoginPassword(data_source, user, password);
  }
  bool AskTablePassword(std::string_view table, bool again, Secret* password) override {
    return Prompts().AskTablePassword(table, again, password);
  }
  // The program's own: no module is loaded for it.
  void ShowWait(std::string_view what) override { wait_line_.Show(what); }

 private:
  static TerminalPrompts& Prompts() {
    static ImportedPrompts prompts(TerminalModule().prompts());
    return prompts;
  }

  WaitLine wait_line_;
};

}  // namespace

TerminalPrompts& ProgramPrompts() {
  static ModulePrompts prompts;
  return prompts;
}

}  // namespace orvantis
