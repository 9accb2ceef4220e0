// SPDX-License-Identifier: MIT
#include "dialogue/verbose_trace.h"

#include <cstdio>

#include "runtime/exception.h"
#include "runtime/line_breaks.h"
#include "runtime/visible_text.h"

namespace orvantis {

std::string TraceLine(std::chrono::steady_clock::duration since_start, std::string_view step) {
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
  char time[32];
  std::snprintf(time, sizeof time, "%lld.%03lld s", ms / 1000, ms % 1000);
  // A server's message may run over lines: one step stays one line.
  while (!step.empty() && (step.back() == '\n' || step.back() == '\r')) step.remove_suffix(1);
  std::string joined;
  for (std::size_t i = 0; i < step.size(); ++i) {
    if (step[i] == '\r' && i + 1 < step.size() && step[i + 1] == '\n') continue;
    if (step[i] != '\n') {
      joined += step[i];
      continue;
    }
    joined += " / ";
    // The next line's indent (libpq's hint) is no part of the step.
    while (i + 1 < step.size() && (step[i + 1] == ' ' || step[i + 1] == '\t')) ++i;
  }
  return "orvantis-guid: " + std::string(time) + ": " + VisibleText(joined) + "\n";
}

void TracedPrompts::Trace(std::string_view step) {
  if (stream_.get() == kNoStream) return;
  // On a terminal the waiting line stands where the trace's line would
  // begin: it is taken away for the line and drawn again below it.
  if (!waiting_.empty()) prompts_.ShowWait("");
  try {
    WriteAll(stream_.get(),
             WithSystemLineBreaks(TraceLine(std::chrono::steady_clock::now() - start_, step)));
  } catch (const Exception&) {
    // A trace that cannot be written does not end the run.
  }
  if (!waiting_.empty()) prompts_.ShowWait(waiting_);
}

}  // namespace orvantis
