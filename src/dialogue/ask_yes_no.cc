// SPDX-License-Identifier: MIT
#include "dialogue/ask_yes_no.h"

#include "dialogue/yes_answer.h"

namespace orvantis {

bool AskYesNo(Console& console, std::string_view prompt) {
  console.out.WritePrompt(prompt);
  YesAnswer answer;
  console.in.ReadLine([&](std::string_view piece) { answer.Feed(piece); });
  // Where the answer is not echoed (a file or a pipe), this ends the prompt's line.
  console.out.WriteEmptyLine();
  return answer.IsYes();
}

}  // namespace orvantis
