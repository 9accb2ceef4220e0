// SPDX-License-Identifier: MIT
// The steps of a run's trace (--verbose) on its standard error: the lines
// "orvantis-guid: 0.012 s: STEP", apart from the run's other messages there.
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace orvantis::test {

// A trace line, the step as its one group.
inline const std::regex& TraceLinePattern() {
  static const std::regex line(R"(orvantis-guid: \d+\.\d{3} s: (.*))");
  return line;
}

// Calls `each(line, step)` for each line of `err`, with an empty step where
// the line is not the trace's; a last line without its line break counts.
template <typename Each>
void ForEachErrorLine(const std::string& err, Each&& each) {
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    const bool broken = end != std::string::npos;
    const std::string line = err.substr(start, broken ? end - start : std::string::npos);
    std::smatch match;
    each(line + (broken ? "\n" : ""),
         std::regex_match(line, match, TraceLinePattern()) ? std::string(match[1]) : "");
    start = broken ? end + 1 : err.size();
  }
}

// The steps that `err` traces, in order.
inline std::vector<std::string> TracedSteps(const std::string& err) {
  std::vector<std::string> steps;
  ForEachErrorLine(err, [&](const std::string&, const std::string& step) {
    if (!step.empty()) steps.push_back(step);
  });
  return steps;
}

// The lines of `err` that are not the trace's.
inline std::string UntracedLines(const std::string& err) {
  std::string rest;
  ForEachErrorLine(err, [&](const std::string& line, const std::string& step) {
    if (step.empty()) rest += line;
  });
  return rest;
}

}  // namespace orvantis::test
