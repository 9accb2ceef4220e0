// SPDX-License-Identifier: MIT
// Edits of a data-source file's text that keep everything else as it was:
// other sections, comments, blank lines and line ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvantis::tool {

// The line break that `text` uses, as its first line ends; the system's own
// for a text of one line or none.
std::string_view LineBreakOf(const std::string& text);

// `text` with a section [name] holding `settings` ("key = value") at its end,
// its lines ending as LineBreakOf(text).
std::string WithSection(const std::string& text, const std::string& name,
                        const std::vector<std::string>& settings);

// `text` without the section [name] (matched without regard to case) and its
// lines; nothing when the text has no such section.
std::optional<std::string> WithoutSection(const std::string& text, const std::string& name);

// `text` with the setting `key` of section [name] given `value` ("key =
// value" in the place of the line that set it, else after the section's last
// setting), or, without a value, with that line removed. The key is matched
// without regard to case; every other line stays byte for byte. Nothing when
// the text has no section [name].
std::optional<std::string> WithSetting(const std::string& text, const std::string& name,
                                       const std::string& key,
                                       const std::optional<std::string>& value);

}  // namespace orvantis::tool
