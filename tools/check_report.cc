// SPDX-License-Identifier: MIT
// The check's report, for a person and for a script.
#include "tools/check.h"
#include "tools/json.h"

namespace orvantis::tool {

namespace {

// Renders a finished CheckReport as text or as JSON, with the steps in the order they were stored.
// Both forms take the overall status from Status() at the time of rendering, so the printed status
// and the exit code agree as long as the report is not changed in between.
const char* StateName(StepState state) {
  switch (state) {
    case StepState::kHolds:
      return "holds";
    case StepState::kFails:
      return "fails";
    case StepState::kUnknown:
      return "unknown";
  }
  return "unknown";
}

}  // namespace

std::string CheckText(const CheckReport& report) {
  std::string text;
  for (const CheckStep& step : report.steps) {
    // Capitals make a failing step stand out to a reader; CheckJson keeps the lower-case "fails",
    // so a script must not expect the two spellings to match.
    text += step.step + ": " + (step.state == StepState::kFails ? "FAILS" : StateName(step.state)) +
            ": " + step.detail + "\n";
    if (!step.remedy.empty()) text += "  to do: " + step.remedy + "\n";
  }
  return text + "outcome: " + report.outcome + " (status " + std::to_string(report.Status()) +
         ")\n";
}

std::string CheckJson(const CheckReport& report) {
  std::vector<std::string> steps;
  for (const CheckStep& step : report.steps) {
    JsonObject object;
    object.Add("step", step.step).Add("state", StateName(step.state)).Add("detail", step.detail);
    // An empty remedy becomes null, so the key is present in each step and a script can tell
    // "nothing to do" without comparing strings.
    if (step.remedy.empty()) {
      object.AddNull("remedy");
    } else {
      object.Add("remedy", step.remedy);
    }
    steps.push_back(object.Add("status", step.status).Text());
  }
  return JsonObject()
             .Add("data_source", report.name)
             .Add("status", report.Status())
             .Add("outcome", report.outcome)
             .AddJson("steps", JsonArray(steps))
             .Text() +
         "\n";
}

}  // namespace orvantis::tool
