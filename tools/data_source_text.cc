// SPDX-License-Identifier: MIT
#include "tools/data_source_text.h"

#include "runtime/console.h"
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

}  // namespace

std::string_view LineBreakOf(const std::string& text) {
  std::string::size_type end = text.find('\n');
  if (end == std::string::npos) return kLineBreak;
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
    found = found || removing;
    if (!removing) kept += line;
  }
  if (!found) return std::nullopt;
  return kept;
}

}  // namespace orvantis::tool
