// SPDX-License-Identifier: MIT
// The user's home folder, as programs on this system find it.
#pragma once

#include <optional>
#include <string>

namespace orvantis {

// $HOME when it is set and not empty; otherwise the user's entry in the
// password database (a service started without HOME still has a home);
// nothing when neither tells.
std::optional<std::string> HomeFolder();

}  // namespace orvantis
