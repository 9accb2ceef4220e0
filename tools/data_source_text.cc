// SPDX-License-Identifier: MIT
#include "tools/data_source_text.h"

#include "store/data_source.h"

namespace orvantis::tool {

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));  // with its line end
    start = end;
  }
  return lines;
}

// The section header's name, or nothing when `line` is no section header.
std::optional<std::string> SectionName(const std::string& line) {
  std::string::size_type open = line.find_first_not_of(" \t");
  if (open == std::string::npos || line[open] != '[') return std::nullopt;
  std::string::size_type close = line.find(']', open);
  if (close == std::string::npos) return std::nullopt;
  return line.substr(open + 1, close - open - 1);
}

}  // namespace

std::string WithSection(const std::string& text, const std::string& name,
                        const std::vector<std::string>& settings) {
  std::string result = text;
  if (!result.empty() && result.back() != '\n') result += '\n';
  if (!result.empty() &&
      result.compare(result.size() - std::min<std::size_t>(2, result.size()), 2, "\n\n") != 0) {
    result += '\n';  // a blank line between sections
  }
  result += "[" + name + "]\n";
  for (const std::string& setting : settings) result += setting + "\n";
  return result;
}

std::optional<std::string> WithoutSection(const std::string& text, const std::string& name) {
  std::string kept;
  bool removing = false;
  bool found = false;
  for (const std::string& line : Lines(text)) {
    if (std::optional<std::string> section = SectionName(line)) {
      removing = SameName(*section, name);
    }
    found = found || removing;
    if (!removing) kept += line;
  }
  if (!found) return std::nullopt;
  return kept;
}

}  // namespace orvantis::tool
