// SPDX-License-Identifier: MIT
#include "tools/data_source_text.h"

#include "runtime/console.h"
#include "store/data_source.h"

namespace orvantis::tool {

namespace {

// Edits a data-source file's text in memory; reading and writing the file is left to the caller.
// The text is cut into lines that keep their own ends, so joining the untouched ones gives back
// the same bytes. WithoutSection and WithSetting follow the section headers through these lines
// and return nothing when the name is not found, while WithSection appends without looking for an
// existing section of that name.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    // The end lies one past the '\n', so "a\nb" gives "a\n" and "b", and a text that ends in '\n'
    // yields no empty last line.
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));  // with its line end
    start = end;
  }
  return lines;
}

// The key that a setting line gives, trimmed; "" for a blank line, a comment
// or a [section], which set nothing.
std::string KeyOf(std::string_view line) {
  std::string_view::size_type first = line.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || line[first] == ';' || line[first] == '#' ||
      line[first] == '[') {
    return "";
  }
  // The first separator ends the key, so a ':' inside a value does no harm: "path = C:\x" gives
  // "path".
  std::string_view::size_type end = line.find_first_of("=:", first);
  if (end == std::string_view::npos) return "";
  std::string_view key = line.substr(first, end - first);
  // For a line such as "= x" the key is empty: find_last_not_of gives npos, and adding 1 wraps to
  // 0, which leaves "".
  return std::string(key.substr(0, key.find_last_not_of(" \t") + 1));
}

// The line end that `line` carries, or `fallback` for a last line without one.
std::string EndOf(const std::string& line, std::string_view fallback) {
  if (line.ends_with("\r\n")) return "\r\n";
  if (line.ends_with("\n")) return "\n";
  return std::string(fallback);
}

}  // namespace

std::string_view LineBreakOf(const std::string& text) {
  std::string::size_type end = text.find('\n');
  if (end == std::string::npos) return kLineBreak;
  // The test of end > 0 keeps a text that begins with '\n' from being read before its start.
  return end > 0 && text[end - 1] == '\r' ? "\r\n" : "\n";
}

std::string WithSection(const std::string& text, const std::string& name,
                        const std::vector<std::string>& settings) {
  const std::string line_break(LineBreakOf(text));
  std::string result = text;
  if (!result.empty() && result.back() != '\n') result += line_break;
  if (!result.empty() && !result.ends_with("\n\n") && !result.ends_with("\n\r\n")) {
    result += line_break;  // a blank line between sections
  }
  result += "[" + name + "]" + line_break;
  for (const std::string& setting : settings) result += setting + line_break;
  return result;
}

std::optional<std::string> WithoutSection(const std::string& text, const std::string& name) {
  std::string kept;
  bool removing = false;
  bool found = false;
  bool first = true;
  for (const std::string& line : Lines(text)) {
    std::optional<std::string> section = SectionHeaderName(line, first);
    first = false;
    if (section) {
      removing = SameName(*section, name);
    }
    // Each header sets `removing` anew, so every section of that name goes, and lines above the
    // first header stay. Comments below the section's settings go with it, up to the next header.
    found = found || removing;
    if (!removing) kept += line;
  }
  if (!found) return std::nullopt;
  return kept;
}

std::optional<std::string> WithSetting(const std::string& text, const std::string& name,
                                       const std::string& key,
                                       const std::optional<std::string>& value) {
  const std::string line_break(LineBreakOf(text));
  std::vector<std::string> lines = Lines(text);
  std::optional<std::size_t> header, last_setting, setting;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (std::optional<std::string> section = SectionHeaderName(lines[i], i == 0)) {
      // Stopping here confines the edit to the first section of that name, unlike WithoutSection.
      if (header && i > *header) break;  // the next section: the one asked for ends here
      if (SameName(*section, name)) header = i;
      continue;
    }
    if (!header) continue;
    std::string line_key = KeyOf(lines[i]);
    if (line_key.empty()) continue;
    last_setting = i;
    // A later line with the same key overwrites the index, so the last one is edited.
    if (SameName(line_key, key)) setting = i;
  }
  if (!header) return std::nullopt;
  if (setting) {
    std::string end = EndOf(lines[*setting], "");
    // The whole line is rewritten with the caller's spelling of the key but its own line end:
    // "Type = X\r\n" becomes "type = Y\r\n". A removed line becomes "", which adds nothing when
    // the lines are joined.
    lines[*setting] = value ? key + " = " + *value + end : "";
  } else if (value) {
    // A section without settings takes the new line directly below its header; otherwise comments
    // and blank lines after the last setting stay below the new line.
    std::size_t after = last_setting.value_or(*header);
    // The line that gets a follower needs its line end first.
    if (EndOf(lines[after], "").empty()) lines[after] += line_break;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                 key + " = " + *value + line_break);
  }
  std::string result;
  for (const std::string& line : lines) result += line;
  return result;
}

}  // namespace orvantis::tool
