// SPDX-License-Identifier: MIT
// File-name completion of the terminal save dialog: folders, and the files
// that the dialog's filter lets through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvantis::terminal {

struct Completion {
  std::string insert;                // what to add at the cursor; may be empty
  std::vector<std::string> matches;  // sorted; folders end with '/'
};

// Completes `typed` (the text before the cursor), taken as a name relative to
// `base` with "~/" meaning `home`. Hidden names match only a prefix that starts
// with '.'.
Completion Complete(std::string_view typed, std::string_view base, std::string_view home,
                    const std::vector<std::string>& patterns);

}  // namespace orvantis::terminal
