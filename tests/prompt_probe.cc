// SPDX-License-Identifier: MIT
// A test-only program: asks one of the terminal prompts through the program's
// prompts service and tells on standard output how it was answered, without
// showing the answer.
//
//   orvantis-prompt-probe login DATA_SOURCE USER EXPECTED
//   orvantis-prompt-probe table TABLE AGAIN(0|1) EXPECTED

#include <cstdio>
#include <cstring>
#include <string_view>

#include "desktop/terminal_prompts.h"
#include "runtime/exception.h"

int main(int argc, char** argv) {
  using namespace orvantis;
  if (argc != 5) return 2;
  try {
    Secret secret;
    bool answered = std::string_view(argv[1]) == "login"
                        ? ProgramPrompts().AskLoginPassword(argv[2], argv[3], &secret)
                        : ProgramPrompts().AskTablePassword(argv[2], argv[3][0] == '1', &secret);
    const char* verdict = !answered                                   ? "refused"
                          : std::strcmp(secret.c_str(), argv[4]) == 0 ? "match"
                                                                      : "differ";
    std::printf("%s\n", verdict);
  } catch (const Exception& failure) {
    std::printf("%s: %s\n", failure.Kind(), failure.Message().c_str());
  }
  return 0;
}
