// SPDX-License-Identifier: MIT
#include "desktop/clipboard.h"

#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "desktop/helper_process.h"
#include "runtime/exception.h"

namespace orvantis {

namespace {

// Long enough for a helper on a loaded machine; short enough that a frozen
// display does not look like a hung program.
constexpr std::chrono::seconds kHelperTimeLimit(3);

using Command = std::vector<std::string>;

bool IsSet(const char* name) {
  const char* value = getenv(name);
  return value != nullptr && *value != '\0';
}

// The helpers that terminal programs conventionally use, in the order they are
// tried: the session's own display server first.
std::vector<Command> Helpers() {
#ifdef __APPLE__
  return {{"pbcopy"}};
#else
  std::vector<Command> helpers;
  if (IsSet("WAYLAND_DISPLAY")) {
    helpers.push_back({"wl-copy", "--type", "text/plain;charset=utf-8"});
  }
  if (IsSet("DISPLAY")) {
    helpers.push_back({"xsel", "--clipboard", "--input"});
    helpers.push_back({"xclip", "-selection", "clipboard", "-in"});
  }
  return helpers;
#endif
}

}  // namespace

// Reached through a helper program that takes the clipboard (emptying it of
// every earlier format) and keeps serving the text after this program has ended.
void SystemClipboard::SetAsText(std::string_view text) {
  for (const Command& helper : Helpers()) {
    switch (RunHelper(helper, text, kHelperTimeLimit)) {
      case HelperOutcome::kDone:
        return;
      case HelperOutcome::kFailed:
        continue;  // not installed, or no clipboard there: the next one may do
      case HelperOutcome::kTimedOut:
        // A frozen display: the next helper would wait on it the same way.
        throw Exception("Cannot open clipboard");
    }
  }
  throw Exception("Cannot open clipboard");
}

}  // namespace orvantis
