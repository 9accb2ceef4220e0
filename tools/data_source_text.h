// SPDX-License-Identifier: MIT
// Edits of a data-source file's text that keep everything else as it was:
// other sections, comments, blank lines and line ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvantis::tool {

// `text` with a section [name] holding `settings` ("key = value") at its end.
std::string WithSection(const std::string& text, const std::string& name,
                        const std::vector<std::string>& settings);

// `text` without the section [name] (matched without regard to case) and its
// lines; nothing when the text has no such section.
std::optional<std::string> WithoutSection(const std::string& text, const std::string& name);

}  // namespace orvantis::tool
