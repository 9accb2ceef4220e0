// SPDX-License-Identifier: MIT
#include "desktop/terminal/file_name.h"

#include <cctype>

#include "desktop/terminal/concat.h"

namespace orvantis::terminal {

namespace {

// Always returns at least one part: "a//b" gives "a", "", "b", and an empty text gives one empty
// part. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// std::tolower is undefined for negative values, so bytes above 0x7f go through unsigned char
// first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Wildcard match, case ignored: '*' any run of bytes, '?' one byte.
bool Matches(std::string_view name, std::string_view pattern) {
  // On a mismatch only the latest '*' is retried, taking one byte more. "aab" against "*ab" fails
  // at n = 2 - 1 = 1, restarts there with p = 1, then matches to the end.
  std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

FilterChoice ChooseFilter(std::string_view filter, int index) {
  std::vector<std::string_view> parts = Split(filter, '|');
  // Rounds down, so a trailing description without patterns is ignored; an empty filter has no
  // pair and gives no patterns, which lets every name through.
  std::size_t pairs = parts.size() / 2;
  if (pairs == 0) return {};
  std::size_t chosen = index >= 1 && static_cast<std::size_t>(index) <= pairs ? index - 1 : 0;
  FilterChoice choice;
  choice.description = parts[chosen * 2];
  for (std::string_view pattern : Split(parts[chosen * 2 + 1], ';')) {
    // "*.txt;" splits into "*.txt" and an empty piece, which is dropped.
    if (!pattern.empty()) choice.patterns.emplace_back(pattern);
  }
  return choice;
}

std::string DescribeOneFile(std::string_view description) {
  std::string text(description);
  if (text.empty()) return "file";
  // Lowered before the search, so that a description starting with "Files" is found too.
  text[0] = Lower(text[0]);
  std::size_t files = text.find("files");
  if (files != std::string::npos) text.erase(files + 4, 1);
  return text;
}

bool MatchesFilter(std::string_view name, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return true;
  for (const std::string& pattern : patterns) {
    // Taken literally, "*.*" would require a dot and hide names such as "Makefile".
    if (pattern == "*.*" || Matches(name, pattern)) return true;
  }
  return false;
}

ResolvedName ResolveTypedName(std::string_view typed, std::string_view base,
                              std::string_view home) {
  std::string joined;
  if (typed == "~" || typed.starts_with("~/")) {
    joined = Concat({home, "/", typed.substr(1)});
  } else if (typed.starts_with("/")) {
    joined = typed;
  } else {
    joined = Concat({base, "/", typed});
  }
  ResolvedName resolved;
  std::vector<std::string_view> kept;
  // The parts point into `joined`, so it must stay unchanged until `path` is built.
  std::vector<std::string_view> parts = Split(joined, '/');
  for (std::string_view part : parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root ".." has nothing to remove and is ignored.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  // Taken from the unfolded parts, since folding "sub/.." to "/w/d" loses the sign of a folder. An
  // empty typed name also counts as one.
  std::string_view last = parts.back();
  resolved.names_folder = last.empty() || last == "." || last == ".." || typed == "~";
  std::string path;
  for (std::string_view part : kept) {
    path += '/';
    path += part;
  }
  resolved.path = path.empty() ? std::string(1, '/') : std::move(path);
  return resolved;
}

std::string WithDefaultExtension(std::string path, std::string_view ext) {
  std::string last = LastComponent(path);
  // Searching from index 1 skips the dot of a hidden name; only the last component counts, so
  // "/d.x/notes" still gets the extension.
  if (ext.empty() || last.find('.', 1) != std::string::npos) return path;
  return path.append(".").append(ext);
}

std::string ParentOf(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  // The parent of "/a" is "/", not the empty text before its slash.
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// A path ending in '/' gives an empty string.
std::string LastComponent(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace orvantis::terminal
