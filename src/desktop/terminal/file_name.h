// SPDX-License-Identifier: MIT
// How the terminal save dialog turns what the user typed into a full path, and
// which names its filter lets through. Pure functions over strings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvantis::terminal {

// The selected pair of a dialog's filter ("Text files (*.txt)|*.txt").
struct FilterChoice {
  std::string description;            // "Text files (*.txt)"
  std::vector<std::string> patterns;  // {"*.txt"}; empty means every file
};

// The pair at `index` (from 1); an index out of range selects the first pair.
FilterChoice ChooseFilter(std::string_view filter, int index);

// The first line's wording of a filter: one file of the kind, e.g. "text file
// (*.txt)" for "Text files (*.txt)".
std::string DescribeOneFile(std::string_view description);

// True when `name` matches one of `patterns` ('*' and '?' wildcards, letter
// case ignored as on the platforms whose filters these are).
bool MatchesFilter(std::string_view name, const std::vector<std::string>& patterns);

// A typed name made absolute: "~" and "~/" from `home`, a relative name from
// `base`, then "." and ".." folded lexically (symbolic links are not followed).
// `names_folder` tells whether the typed text can only name a folder (it ends
// with "/", "." or "..").
struct ResolvedName {
  std::string path;
  bool names_folder = false;
};
ResolvedName ResolveTypedName(std::string_view typed, std::string_view base, std::string_view home);

// Adds "." + `ext` when the last component has no '.' after its first character
// (".profile" has none; "a.b" and "notes." have one). An empty `ext` adds nothing.
std::string WithDefaultExtension(std::string path, std::string_view ext);

// The folder part and the last component of a full path.
std::string ParentOf(std::string_view path);
std::string LastComponent(std::string_view path);

}  // namespace orvantis::terminal
