// SPDX-License-Identifier: MIT
// `check NAME`: every step that a run takes on a data source, taken without
// writing anything and without waiting, each with whether it holds, what is
// wrong where it does not, and what to do.
#pragma once

#include <string>
#include <vector>

#include "store/engine.h"

namespace orvantis::tool {

// The exit status of `check`, by the first step that fails.
enum CheckStatus : int {
  kCheckHolds = 0,        // a run shows the stored GUID or stores the first one
  kCheckDefinition = 1,   // the definition, its kind or its engine's module
  kCheckNullGuid = 3,     // a run shows the null GUID: no table, a blank value
  kCheckUnreachable = 4,  // the data source cannot be reached now
  kCheckTable = 5,        // a run fails on the table: its shape, or a write refused
};

enum class StepState { kHolds, kFails, kUnknown };

struct CheckStep {
  std::string step;
  StepState state = StepState::kHolds;
  std::string detail;
  std::string remedy;  // empty where there is nothing to do
  int status = kCheckHolds;
};

struct CheckReport {
  std::string name;
  std::vector<CheckStep> steps;
  std::string outcome;  // what a run would do

  // The status of the first step that fails.
  int Status() const;
};

// Checks the data source `name` as a run would reach it through `services`,
// with the waits of a run cut to a short bound.
CheckReport CheckDataSource(const std::string& name, EngineServices services);

// The report as lines of text, and as one JSON document.
std::string CheckText(const CheckReport& report);
std::string CheckJson(const CheckReport& report);

}  // namespace orvantis::tool
