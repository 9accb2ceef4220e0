#include "desktop/terminal_prompts.h"

namespace orvantis {

namespace {

// No prompt can be shown yet: every prompt counts as refused.
class NoPrompts : public TerminalPrompts {
 public:
  bool AskLoginPassword(std::string_view, std::string_view, Secret*) override { return false; }
  bool AskTablePassword(std::string_view, bool, Secret*) override { return false; }
};

}  // namespace

TerminalPrompts& ProgramPrompts() {
  static NoPrompts prompts;
  return prompts;
}

}  // namespace orvantis
