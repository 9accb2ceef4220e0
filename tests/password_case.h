// SPDX-License-Identifier: MIT
// A table password typed at the prompt of a user's terminal, as the password
// tests of each system run it.
#pragma once

#include <string>
#include <vector>

namespace orvantis::test {

struct PasswordCase {
  const char* name;
  std::vector<std::string> typed;  // one answer per prompt, in order
  int wrong_prompts;               // prompts that said the last password was wrong
  bool shown;                      // the GUID was shown
};

}  // namespace orvantis::test
